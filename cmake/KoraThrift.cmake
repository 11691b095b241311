# Thrift code generated at build time from an interface definition, never
# checked in and never edited afterwards.
#
#   kora_thrift_cpp(<var> IDL <file.thrift> OUT_DIR <dir> SERVICES <name>... [NO_TYPES])
#       Generates C++ into <dir> with the project's generator options and sets
#       <var> to the generated sources and headers (<stem>_types and one pair
#       per service). NO_TYPES: the definition declares no types, and the
#       generator writes <stem>_types.h alone.
#
#   kora_thrift_py(<target> IDL <file.thrift> OUT_DIR <dir>)
#       A target that generates the Python package of the definition into
#       <dir> (for test peers).
#
# Generator options: -strict (strict IDL checks); no_skeleton (no server
# skeleton file); no_ostream_operators (the generator declares the stream
# operators of records and enumerations and to_string of enumerations, and we
# define them: see ServiceBusTextForms.cpp).

include_guard(GLOBAL)

find_program(KORA_THRIFT_COMPILER thrift REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(THRIFT REQUIRED IMPORTED_TARGET GLOBAL thrift)

function(kora_thrift_cpp var)
  cmake_parse_arguments(A "NO_TYPES" "IDL;OUT_DIR" "SERVICES" ${ARGN})
  get_filename_component(stem ${A_IDL} NAME_WE)
  set(outputs ${A_OUT_DIR}/${stem}_types.h)
  if(NOT A_NO_TYPES)
    list(APPEND outputs ${A_OUT_DIR}/${stem}_types.cpp)
  endif()
  foreach(service IN LISTS A_SERVICES)
    list(APPEND outputs ${A_OUT_DIR}/${service}.h ${A_OUT_DIR}/${service}.cpp)
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${A_OUT_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${A_OUT_DIR}
    COMMAND ${KORA_THRIFT_COMPILER} -strict --gen cpp:no_skeleton,no_ostream_operators -out ${A_OUT_DIR} ${A_IDL}
    DEPENDS ${A_IDL}
    COMMENT "Generating C++ from ${stem}.thrift"
    VERBATIM)
  set(${var} ${outputs} PARENT_SCOPE)
endfunction()

function(kora_thrift_py target)
  cmake_parse_arguments(A "" "IDL;OUT_DIR" "" ${ARGN})
  get_filename_component(stem ${A_IDL} NAME_WE)
  set(stamp ${A_OUT_DIR}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${A_OUT_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${A_OUT_DIR}
    COMMAND ${KORA_THRIFT_COMPILER} -strict --gen py -out ${A_OUT_DIR} ${A_IDL}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${A_IDL}
    COMMENT "Generating Python from ${stem}.thrift"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${stamp})
endfunction()
