# Build conventions shared by every folder.
#
#   kora_add_headers(<name> INCLUDES ...)
#       The public headers of a folder alone, as an INTERFACE library kora_<name>
#       (alias kora::<name>): for code that includes them without taking the
#       objects (a library bound at run time, a deliverable's public interface).
#
#   kora_add_subsystem(<name> SOURCES ... [INCLUDES ...] [DEPENDS ...] [DEFINITIONS ...])
#       An OBJECT library kora_<name> (alias kora::<name>) compiled with hidden
#       visibility. Its objects reach only the targets that link it directly, so a
#       deliverable names every subsystem it holds (load-time objects are never
#       dropped the way a static archive drops unreferenced members).
#
#   kora_add_deliverable(<name> [PLUGIN] [SOURCES ...] [SUBSYSTEMS ...] [LINKS ...])
#       A shared library lib<name>.so (a PLUGIN has no "lib" prefix) holding the
#       objects of SUBSYSTEMS (names without the kora:: prefix), hidden by default;
#       what carries KORA_EXPORT is exported. Undefined symbols are link errors.
#
#   kora_add_test(<name> SOURCES ... [LIBS ...] [LABELS unit|e2e] [NO_MAIN])
#       A GoogleTest program run through CTest; every test process gets a fresh
#       KORA_ROOT folder (libraries create folders when they load).
#
#   kora_add_benchmark(<name> SOURCES ... [LIBS ...])
#
#   kora_add_fuzz_target(<name> SOURCES ... [LIBS ...] SEEDS <folder>)
#       A fuzz target: its sources define LLVMFuzzerTestOneInput. With KORA_FUZZ
#       (the `fuzz` preset: clang, -fsanitize=fuzzer,address,undefined) it is a
#       libFuzzer program in <build>/fuzz, built by the target kora_fuzz_targets;
#       otherwise a program that runs the target once over every file of the seed
#       folder, which CTest runs in every build (label unit).

set(KORA_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor
    -Woverloaded-virtual -Wcast-qual -Wformat=2)

function(kora_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

function(kora_apply_warnings target)
  target_compile_options(${target} PRIVATE ${KORA_WARNING_FLAGS})
  if(KORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(kora_hide_symbols target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
endfunction()

if(KORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()

option(KORA_FUZZ "Build the fuzz targets as libFuzzer programs (clang only)" OFF)
if(KORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KORA_FUZZ needs clang (use the fuzz preset)")
  endif()
  # Every object is instrumented for the fuzzer; only the fuzz programs get its main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
  add_custom_target(kora_fuzz_targets)
endif()

function(kora_add_headers name)
  cmake_parse_arguments(A "" "" "INCLUDES" ${ARGN})
  add_library(kora_${name} INTERFACE)
  add_library(kora::${name} ALIAS kora_${name})
  target_include_directories(kora_${name} INTERFACE ${A_INCLUDES})
  target_link_libraries(kora_${name} INTERFACE kora::export)
endfunction()

function(kora_add_subsystem name)
  cmake_parse_arguments(A "" "" "SOURCES;INCLUDES;DEPENDS;DEFINITIONS;LIBS" ${ARGN})
  add_library(kora_${name} OBJECT ${A_SOURCES})
  add_library(kora::${name} ALIAS kora_${name})
  kora_hide_symbols(kora_${name})
  kora_apply_warnings(kora_${name})
  if(A_INCLUDES)
    target_include_directories(kora_${name} PUBLIC ${A_INCLUDES})
  endif()
  target_link_libraries(kora_${name} PUBLIC kora::export ${A_DEPENDS} ${A_LIBS})
  if(A_DEFINITIONS)
    target_compile_definitions(kora_${name} PUBLIC ${A_DEFINITIONS})
  endif()
endfunction()

function(kora_add_deliverable name)
  cmake_parse_arguments(A "PLUGIN" "" "SOURCES;SUBSYSTEMS;LINKS;INCLUDES;EXPORTS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  kora_hide_symbols(${name})
  kora_apply_warnings(${name})
  foreach(sub IN LISTS A_SUBSYSTEMS)
    target_link_libraries(${name} PRIVATE kora::${sub})
  endforeach()
  target_link_libraries(${name} PUBLIC kora::export ${A_LINKS})
  if(A_INCLUDES)
    target_include_directories(${name} PUBLIC ${A_INCLUDES})
  endif()
  if(A_PLUGIN)
    set_target_properties(${name} PROPERTIES PREFIX "")
  endif()
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${KORA_LIB_DIR}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
  # Every library resolves all its symbols itself; not in the fuzz build, where
  # clang leaves the sanitizer runtime to the fuzz program that loads the library.
  if(NOT KORA_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  # A library with a fixed entry list exports those names and nothing else: hidden
  # visibility alone still lets template statics of the standard library (such as
  # std::piecewise_construct) through as unique global symbols.
  if(A_EXPORTS)
    list(JOIN A_EXPORTS "; " symbols)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
    file(WRITE ${script} "{\n  global: ${symbols};\n  local: *;\n};\n")
    target_link_options(${name} PRIVATE -Wl,--version-script=${script})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
endfunction()

set(KORA_TEST_WRAPPER ${CMAKE_BINARY_DIR}/kora-test-env)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kora-test-env.in ${KORA_TEST_WRAPPER} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)

function(kora_add_test name)
  cmake_parse_arguments(A "NO_MAIN" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  add_executable(${name} ${A_SOURCES})
  kora_apply_warnings(${name})
  if(A_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ${A_LIBS})
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ${A_LIBS})
  endif()
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${KORA_LIB_DIR}"
    CROSSCOMPILING_EMULATOR ${KORA_TEST_WRAPPER})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS "${A_LABELS}" TIMEOUT 600)
endfunction()

function(kora_add_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  kora_apply_warnings(${name})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${A_LIBS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    BUILD_RPATH "${KORA_LIB_DIR}")
  # A smoke run only (it proves the program runs); figures come from running it by hand.
  add_test(NAME bench.${name}
           COMMAND ${KORA_TEST_WRAPPER} $<TARGET_FILE:${name}> --benchmark_min_time=0.001)
  set_tests_properties(bench.${name} PROPERTIES LABELS bench TIMEOUT 600)
endfunction()

set(KORA_FUZZ_REPLAY_MAIN ${PROJECT_SOURCE_DIR}/tests/support/src/fuzz_replay_main.cpp)

function(kora_add_fuzz_target name)
  cmake_parse_arguments(A "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(KORA_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(kora_fuzz_targets ${name})
  else()
    add_executable(${name} ${A_SOURCES} ${KORA_FUZZ_REPLAY_MAIN})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME fuzz_seeds.${name} COMMAND ${KORA_TEST_WRAPPER} $<TARGET_FILE:${name}> ${A_SEEDS})
    set_tests_properties(fuzz_seeds.${name} PROPERTIES LABELS unit TIMEOUT 600)
  endif()
  kora_apply_warnings(${name})
  target_link_libraries(${name} PRIVATE kora::test_support ${A_LIBS})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${KORA_LIB_DIR}")
endfunction()
