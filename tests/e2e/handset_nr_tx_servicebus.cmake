# examples/handset_nr_tx_servicebus.xml through kora-run: the handset plug-in
# in library mode 2 to kora-sim-servicebus with a simulated handset behind its
# device (the registration port from KORA_SERVICEBUS_PORT), and the CMW
# plug-in on kora-sim-tester.
find_package(LibXml2 REQUIRED)
set(KORA_RUNNER_TEST_DIR ${PROJECT_SOURCE_DIR}/tests/platform/host/runner)
kora_add_test(handset_nr_tx_servicebus_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/handset_nr_tx_servicebus_e2e.cpp ${KORA_RUNNER_TEST_DIR}/runner_e2e_support.cpp
  LIBS kora::tester_sim LibXml2::LibXml2 kora::test_support
  LABELS e2e)
target_include_directories(handset_nr_tx_servicebus_e2e PRIVATE ${KORA_RUNNER_TEST_DIR})
target_compile_definitions(handset_nr_tx_servicebus_e2e PRIVATE
  KORA_RUN_EXECUTABLE="$<TARGET_FILE:kora-run>"
  RUNNER_TEST_PLUGIN_DIR="$<TARGET_FILE_DIR:KORA_Device_Test_Recorder>"
  KORA_SIM_TESTER_EXECUTABLE="$<TARGET_FILE:kora-sim-tester>"
  KORA_SIM_SERVICEBUS_EXECUTABLE="$<TARGET_FILE:kora-sim-servicebus>"
  HANDSET_SERVICEBUS_STATION="${PROJECT_SOURCE_DIR}/examples/handset_nr_tx_servicebus.xml")
find_program(KORA_XMLLINT xmllint)
if(KORA_XMLLINT)
  target_compile_definitions(handset_nr_tx_servicebus_e2e PRIVATE XMLLINT_EXECUTABLE="${KORA_XMLLINT}")
endif()
add_dependencies(handset_nr_tx_servicebus_e2e kora-run kora-sim-tester kora-sim-servicebus
  KORA_Device_Test_Recorder kora_visa KORA_Device_RohdeSchwarz_CMW_RFDAX_SUB6 KORA_Device_Vantor_Mobile_RFDAX_SUB6)
