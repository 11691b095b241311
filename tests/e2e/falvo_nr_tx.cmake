# examples/falvo_nr_tx.xml through kora-run against kora-sim-falvo: one
# station, two stations sharing the tester, a holder that dies, one that never
# gives the token back, and a tester that falls silent or drops the connection.
find_package(LibXml2 REQUIRED)
set(KORA_RUNNER_TEST_DIR ${PROJECT_SOURCE_DIR}/tests/platform/host/runner)
kora_add_test(falvo_nr_tx_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/falvo_nr_tx_e2e.cpp ${KORA_RUNNER_TEST_DIR}/runner_e2e_support.cpp
  LIBS kora::falvo_sim kora::tester_sim LibXml2::LibXml2 kora::test_support
  LABELS e2e)
target_include_directories(falvo_nr_tx_e2e PRIVATE ${KORA_RUNNER_TEST_DIR})
target_compile_definitions(falvo_nr_tx_e2e PRIVATE
  KORA_RUN_EXECUTABLE="$<TARGET_FILE:kora-run>"
  RUNNER_TEST_PLUGIN_DIR="$<TARGET_FILE_DIR:KORA_Device_Test_Recorder>"
  KORA_SIM_FALVO_EXECUTABLE="$<TARGET_FILE:kora-sim-falvo>"
  FALVO_EXAMPLE_STATION="${PROJECT_SOURCE_DIR}/examples/falvo_nr_tx.xml")
add_dependencies(falvo_nr_tx_e2e kora-run kora-sim-falvo KORA_Device_Test_Recorder
  KORA_Device_Brenwick_Falvo_RFDAX_SUB6)
