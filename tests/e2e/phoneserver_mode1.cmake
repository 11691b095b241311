# Library mode 1 end to end: the handset library's own calls through the
# phone-server client to the fake tool, with the handset simulator behind it.
kora_add_test(phoneserver_mode1_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/phoneserver_mode1_e2e.cpp
  LIBS kora::brix_phoneserver kora::brix kora::sim_phoneserver kora::handset_sim kora::platform
  LABELS e2e)
