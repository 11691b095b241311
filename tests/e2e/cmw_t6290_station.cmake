# The CMW and T6290 example stations through kora-run: the runner's recording
# test plug-in as the handset and each tester plug-in against kora-sim-tester,
# started by the test on a free loopback port, from the station files of
# examples/.
find_package(LibXml2 REQUIRED)
set(KORA_RUNNER_TEST_DIR ${PROJECT_SOURCE_DIR}/tests/platform/host/runner)
kora_add_test(test_e2e_station
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_station.cpp ${KORA_RUNNER_TEST_DIR}/runner_e2e_support.cpp
  LIBS kora::tester_sim LibXml2::LibXml2 kora::test_support
  LABELS e2e)
target_include_directories(test_e2e_station PRIVATE ${KORA_RUNNER_TEST_DIR})
target_compile_definitions(test_e2e_station PRIVATE
  KORA_RUN_EXECUTABLE="$<TARGET_FILE:kora-run>"
  RUNNER_TEST_PLUGIN_DIR="$<TARGET_FILE_DIR:KORA_Device_Test_Recorder>"
  KORA_SIM_TESTER_EXECUTABLE="$<TARGET_FILE:kora-sim-tester>"
  KORA_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
add_dependencies(test_e2e_station kora-run kora-sim-tester KORA_Device_Test_Recorder kora_visa kora_gpib
  KORA_Device_RohdeSchwarz_CMW_RFDAX_SUB6 KORA_Device_Welzek_T6290_RFDAX_SUB6)
