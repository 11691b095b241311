# examples/handset_nr_tx.xml through kora-run with the handset device's
# configuration string selecting the phone server (CONNECT=ZONR:7): the COM
# layer loads the fake phone-server tool named by KORA_COM_SERVERS, which runs
# a handset simulator behind COM7; the CMW plug-in drives kora-sim-tester.
find_package(LibXml2 REQUIRED)
set(KORA_RUNNER_TEST_DIR ${PROJECT_SOURCE_DIR}/tests/platform/host/runner)
kora_add_test(handset_zonr_station_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/handset_zonr_station_e2e.cpp ${KORA_RUNNER_TEST_DIR}/runner_e2e_support.cpp
  LIBS kora::tester_sim LibXml2::LibXml2 kora::test_support
  LABELS e2e)
target_include_directories(handset_zonr_station_e2e PRIVATE ${KORA_RUNNER_TEST_DIR})
target_compile_definitions(handset_zonr_station_e2e PRIVATE
  KORA_RUN_EXECUTABLE="$<TARGET_FILE:kora-run>"
  RUNNER_TEST_PLUGIN_DIR="$<TARGET_FILE_DIR:KORA_Device_Test_Recorder>"
  KORA_SIM_TESTER_EXECUTABLE="$<TARGET_FILE:kora-sim-tester>"
  KORA_FAKE_PHONE_SERVER_LIBRARY="$<TARGET_FILE:kora_sim_phoneserver>"
  HANDSET_EXAMPLE_STATION="${PROJECT_SOURCE_DIR}/examples/handset_nr_tx.xml")
add_dependencies(handset_zonr_station_e2e kora-run kora-sim-tester kora_sim_phoneserver KORA_Device_Test_Recorder
  kora_visa KORA_Device_RohdeSchwarz_CMW_RFDAX_SUB6 KORA_Device_Vantor_Mobile_RFDAX_SUB6)
