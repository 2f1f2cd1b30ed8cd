# Helpers shared by the tests, benchmarks and fuzz targets.

if(KELDA_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # All tests built for the sanitizer run hang off this target, and those of the thread sanitizer
  # run off the next.
  add_custom_target(sanitize_tests)
  add_custom_target(tsan_tests)
  # The test framework's and the standard library's headers are parsed once for all tests: every
  # test reuses the precompiled headers of this holder, which is built with a test's own flags.
  add_executable(kelda_test_pch ${PROJECT_SOURCE_DIR}/cmake/TestPchHolder.cpp)
  target_link_libraries(kelda_test_pch PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  # Qt's targets ask for -fPIC, which a precompiled header must share with its users: every test
  # is built so.
  target_compile_options(kelda_test_pch PRIVATE -fPIC)
  target_precompile_headers(kelda_test_pch PRIVATE
    <gtest/gtest.h>
    <algorithm> <array> <cmath> <cstdint> <cstdlib> <cstring> <filesystem> <fstream> <functional>
    <map> <memory> <optional> <random> <set> <sstream> <string> <vector>)
endif()

# kelda_add_test(<name> SOURCES ... [LIBS ...] [SANITIZE | TSAN])
# SANITIZE marks the tests of codecs and parsers, which the sanitizer build runs; TSAN marks the
# tests of code that runs on several threads, which the thread-sanitizer build runs.
function(kelda_add_test name)
  cmake_parse_arguments(T "SANITIZE;TSAN" "" "SOURCES;LIBS" ${ARGN})
  if(T_SANITIZE AND T_TSAN)
    message(FATAL_ERROR "${name}: a test carries one label, SANITIZE or TSAN")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE KELDA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  target_compile_options(${name} PRIVATE -fPIC)
  target_precompile_headers(${name} REUSE_FROM kelda_test_pch)
  # The holder has no C header; a C source also stays out of unity batches, whose generated
  # source would otherwise take the header back.
  foreach(source IN LISTS T_SOURCES)
    if(source MATCHES "\\.c$")
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
        SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  # One label per test: gtest_discover_tests cannot pass a list-valued property through.
  set(label unit)
  if(T_SANITIZE)
    set(label sanitize)
    add_dependencies(sanitize_tests ${name})
  elseif(T_TSAN)
    set(label tsan)
    add_dependencies(tsan_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label})
endfunction()

# kelda_add_benchmark(<name> SOURCES ... [LIBS ...])
function(kelda_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# Every symbol of a shared library or plug-in must be found when it is linked, not when a program
# loads it. Sanitizer builds leave their runtimes to the program, so the check is off there.
function(kelda_no_undefined target)
  if(NOT KELDA_SANITIZE AND NOT KELDA_TSAN AND NOT KELDA_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

if(KELDA_FUZZ)
  # The fuzz build makes only the fuzz targets and what they link.
  add_custom_target(fuzzers)
endif()

# kelda_add_fuzzer(<name> SOURCES ... [LIBS ...]); seeds live in fuzz/corpus/<name>/.
function(kelda_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  add_dependencies(fuzzers ${name})
endfunction()

# kelda_export_list(<target> <list>): a shared library or plug-in exports exactly the symbols of
# <list> (one a line, '#' starts a comment line); everything else its code and the C++ runtime's
# templates would put into the dynamic symbol table stays local. A test compares the built
# library's defined dynamic symbols with the list.
function(kelda_export_list target list)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} symbols REGEX "^[A-Za-z_]")
  set(script "{\n  global:\n")
  foreach(symbol IN LISTS symbols)
    string(APPEND script "    ${symbol};\n")
  endforeach()
  string(APPEND script "  local: *;\n};\n")
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(WRITE ${map} "${script}")
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  if(KELDA_TESTS)
    add_test(NAME ${target}_exports
      COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DLIST=${list}
        -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
    set_tests_properties(${target}_exports PROPERTIES LABELS unit)
  endif()
endfunction()
