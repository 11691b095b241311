# examples/kelpa_nr_tx.xml through kora-run against kora-sim-tester's Kelpa
# profile, with the runner's recording plug-in as the handset.
find_package(LibXml2 REQUIRED)
set(KORA_RUNNER_TEST_DIR ${PROJECT_SOURCE_DIR}/tests/platform/host/runner)
kora_add_test(kelpa_nr_tx_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kelpa_nr_tx_e2e.cpp ${KORA_RUNNER_TEST_DIR}/runner_e2e_support.cpp
  LIBS kora::tester_sim LibXml2::LibXml2 kora::test_support
  LABELS e2e)
target_include_directories(kelpa_nr_tx_e2e PRIVATE ${KORA_RUNNER_TEST_DIR})
target_compile_definitions(kelpa_nr_tx_e2e PRIVATE
  KORA_RUN_EXECUTABLE="$<TARGET_FILE:kora-run>"
  RUNNER_TEST_PLUGIN_DIR="$<TARGET_FILE_DIR:KORA_Device_Test_Recorder>"
  KORA_SIM_TESTER_EXECUTABLE="$<TARGET_FILE:kora-sim-tester>"
  KELPA_EXAMPLE_STATION="${PROJECT_SOURCE_DIR}/examples/kelpa_nr_tx.xml")
find_program(KORA_XMLLINT xmllint)
if(KORA_XMLLINT)
  target_compile_definitions(kelpa_nr_tx_e2e PRIVATE XMLLINT_EXECUTABLE="${KORA_XMLLINT}")
endif()
add_dependencies(kelpa_nr_tx_e2e kora-run kora-sim-tester KORA_Device_Test_Recorder kora_visa
  KORA_Device_Danvik_Kelpa_RFDAX_SUB6)
