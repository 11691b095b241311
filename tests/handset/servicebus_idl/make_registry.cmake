# Lists what the generated code holds, read from the generated headers, for the
# wire-audit test: the enumerations and records of <stem>_types.h in
# declaration order, and per service the methods of its client in interface
# order (a method without recv_ is oneway).
#
#   cmake -DGEN_DIR=<dir> -DSTEM=<stem> -DSERVICES=<a;b> -DOUT=<file> -P make_registry.cmake
#
# Writes lines KORA_SB_ENUM(Name), KORA_SB_RECORD(Name),
# KORA_SB_METHOD(Service, method) and KORA_SB_ONEWAY(Service, method).

file(READ ${GEN_DIR}/${STEM}_types.h types)
set(lines "// Generated from the generated headers; do not edit.\n")

string(REGEX MATCHALL "\nstruct [A-Za-z0-9_]+ {\n  enum type {" enums "${types}")
foreach(match IN LISTS enums)
  string(REGEX REPLACE "\nstruct ([A-Za-z0-9_]+) {.*" "\\1" name "${match}")
  string(APPEND lines "KORA_SB_ENUM(${name})\n")
endforeach()

string(REGEX MATCHALL "\nclass [A-Za-z0-9_]+ : public (virtual ::apache::thrift::TBase|::apache::thrift::TException) {"
       records "${types}")
foreach(match IN LISTS records)
  string(REGEX REPLACE "\nclass ([A-Za-z0-9_]+) : .*" "\\1" name "${match}")
  string(APPEND lines "KORA_SB_RECORD(${name})\n")
endforeach()

foreach(service IN LISTS SERVICES)
  file(READ ${GEN_DIR}/${service}.h header)
  string(FIND "${header}" "\nclass ${service}Client : " begin)
  if(begin EQUAL -1)
    message(FATAL_ERROR "no ${service}Client in ${service}.h")
  endif()
  string(SUBSTRING "${header}" ${begin} -1 rest)
  string(SUBSTRING "${rest}" 1 -1 rest)
  string(FIND "${rest}" "\nclass " end)
  string(SUBSTRING "${rest}" 0 ${end} client)
  string(REGEX MATCHALL "void send_[A-Za-z0-9_]+\\(" sends "${client}")
  foreach(match IN LISTS sends)
    string(REGEX REPLACE "void send_([A-Za-z0-9_]+)\\(" "\\1" method "${match}")
    string(FIND "${client}" " recv_${method}(" has_recv)
    if(has_recv EQUAL -1)
      string(APPEND lines "KORA_SB_ONEWAY(${service}, ${method})\n")
    else()
      string(APPEND lines "KORA_SB_METHOD(${service}, ${method})\n")
    endif()
  endforeach()
endforeach()

file(WRITE ${OUT}.tmp "${lines}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
