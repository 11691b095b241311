# Every tester plug-in's example station through kora-run against a tester
# that dies in the middle of the run or is not there, and against testers
# whose fetch answer comes without its line end.
find_package(LibXml2 REQUIRED)
set(KORA_RUNNER_TEST_DIR ${PROJECT_SOURCE_DIR}/tests/platform/host/runner)
kora_add_test(tester_faults_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tester_faults_e2e.cpp ${KORA_RUNNER_TEST_DIR}/runner_e2e_support.cpp
  LIBS kora::tester_sim LibXml2::LibXml2 kora::test_support
  LABELS e2e)
target_include_directories(tester_faults_e2e PRIVATE ${KORA_RUNNER_TEST_DIR})
target_compile_definitions(tester_faults_e2e PRIVATE
  KORA_RUN_EXECUTABLE="$<TARGET_FILE:kora-run>"
  RUNNER_TEST_PLUGIN_DIR="$<TARGET_FILE_DIR:KORA_Device_Test_Recorder>"
  KORA_SIM_TESTER_EXECUTABLE="$<TARGET_FILE:kora-sim-tester>"
  KORA_SIM_FALVO_EXECUTABLE="$<TARGET_FILE:kora-sim-falvo>"
  KORA_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
add_dependencies(tester_faults_e2e kora-run kora-sim-tester kora-sim-falvo KORA_Device_Test_Recorder kora_visa
  kora_gpib KORA_Device_RohdeSchwarz_CMW_RFDAX_SUB6 KORA_Device_Welzek_T6290_RFDAX_SUB6
  KORA_Device_Danvik_Kelpa_RFDAX_SUB6 KORA_Device_Morgal_RV5410_RFDAX_SUB6 KORA_Device_Brenwick_Falvo_RFDAX_SUB6)
