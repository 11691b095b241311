# The fault table: every station kind of examples/ through kora-run against
# its simulators' faults (a tester killed, silent, garbled, short or never
# done; a handset on the serial line, the service bus or the phone server that
# is silent, refuses FTM mode, never completes its sequence or hangs up; a
# mistyped station value), each cell a test of its own with its verdict, its
# cause and its time bound.
find_package(LibXml2 REQUIRED)
set(KORA_RUNNER_TEST_DIR ${PROJECT_SOURCE_DIR}/tests/platform/host/runner)
kora_add_test(fault_verdicts_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fault_verdicts_e2e.cpp ${KORA_RUNNER_TEST_DIR}/runner_e2e_support.cpp
  LIBS kora::tester_sim LibXml2::LibXml2 kora::test_support
  LABELS e2e)
target_include_directories(fault_verdicts_e2e PRIVATE ${KORA_RUNNER_TEST_DIR})
target_compile_definitions(fault_verdicts_e2e PRIVATE
  KORA_RUN_EXECUTABLE="$<TARGET_FILE:kora-run>"
  RUNNER_TEST_PLUGIN_DIR="$<TARGET_FILE_DIR:KORA_Device_Test_Recorder>"
  KORA_SIM_TESTER_EXECUTABLE="$<TARGET_FILE:kora-sim-tester>"
  KORA_SIM_FALVO_EXECUTABLE="$<TARGET_FILE:kora-sim-falvo>"
  KORA_SIM_HANDSET_EXECUTABLE="$<TARGET_FILE:kora-sim-handset>"
  KORA_SIM_SERVICEBUS_EXECUTABLE="$<TARGET_FILE:kora-sim-servicebus>"
  KORA_FAKE_PHONE_SERVER_LIBRARY="$<TARGET_FILE:kora_sim_phoneserver>"
  KORA_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
add_dependencies(fault_verdicts_e2e kora-run kora-sim-tester kora-sim-falvo kora-sim-handset kora-sim-servicebus
  kora_sim_phoneserver KORA_Device_Test_Recorder kora_visa kora_gpib KORA_Device_RohdeSchwarz_CMW_RFDAX_SUB6
  KORA_Device_Welzek_T6290_RFDAX_SUB6 KORA_Device_Danvik_Kelpa_RFDAX_SUB6 KORA_Device_Morgal_RV5410_RFDAX_SUB6
  KORA_Device_Brenwick_Falvo_RFDAX_SUB6 KORA_Device_Vantor_Mobile_RFDAX_SUB6)
