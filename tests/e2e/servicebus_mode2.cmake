# The handset library in library mode 2, in process: the service-bus client
# against kora::servicebus_sim with simulated handsets behind its devices.
kora_add_test(servicebus_mode2_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/servicebus_mode2_e2e.cpp
  LIBS kora::servicebus_helper kora::servicebus kora::servicebus_services kora::servicebus_types kora::brix
    kora::brix_exception kora::platform kora::servicebus_handset kora::test_support
  LABELS e2e)
