# Project-wide compile settings and the helpers every module uses.

add_library(tn_warnings INTERFACE)
target_compile_options(tn_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

if(TN_SANITIZE)
  add_compile_options(-fsanitize=${TN_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TN_SANITIZE})
endif()

# Fuzz builds instrument every library for coverage, so the fuzzer sees the paths inside them; only the fuzz
# executables link libFuzzer's own main. A sanitizer finding ends the run there: UndefinedBehaviorSanitizer would
# otherwise report and go on, and the fuzzer would keep no input that shows it.
if(TN_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  if(TN_SANITIZE)
    add_compile_options(-fno-sanitize-recover=all)
    add_link_options(-fno-sanitize-recover=all)
  endif()
endif()

# lld links three to four times faster than the default linker, and a build links some two hundred libraries and
# test programs.
option(TN_LLD "Link with lld when it is installed" ON)
find_program(TN_LLD_PROGRAM ld.lld)
if(TN_LLD AND TN_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

# Libraries must resolve every symbol at link time, as the packages they stand for do when they load.
set(TN_NO_UNDEFINED -Wl,--no-undefined)
if(TN_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # clang links the sanitizer run time into executables only: shared libraries leave its symbols open.
  set(TN_NO_UNDEFINED)
endif()

# Precompiled headers. Most of a translation unit's parse time goes to the standard library (and GoogleTest in
# tests), so those are parsed once per family of targets whose compile flags match and reused by the rest:
# the shared libraries reuse the Platform library's, the plain test executables the first test suite's. Only
# system headers go in, so that a change to our own headers never rebuilds a precompiled header.
option(TN_PCH "Use precompiled headers" ON)
set(TN_PCH_STD <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstdio> <cstdlib>
    <cstring> <exception> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set>
    <span> <sstream> <stdexcept> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
set(TN_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)

# Gives a library the shared libraries' precompiled header. Only for libraries compiled like Platform (position
# independent, without Qt's flags): a header built with other flags would be ignored by the compiler.
function(tn_library_pch target)
  if(NOT TN_PCH)
    return()
  endif()
  # The <target>_EXPORTS definition differs per library and would make the compiler refuse the shared header;
  # nothing of ours reads it.
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
  if(target STREQUAL "Platform")
    target_precompile_headers(Platform PRIVATE ${TN_PCH_STD})
  else()
    target_precompile_headers(${target} REUSE_FROM Platform)
  endif()
endfunction()

# Unity builds. A target's sources are compiled in batches of a few files each, so that the headers they share
# (Qt's above all) are parsed and their inline code generated once per batch instead of once per file. The
# sources are written to go together: helpers of a file live in its own namespace or an anonymous one under
# distinct names. A file that cannot yet join its batch is listed in cmake/UnityApart.cmake and compiled alone.
option(TN_UNITY "Compile each target's sources in batches" ON)
set(TN_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")
if(TN_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TN_UNITY_BATCH})
  # GCC spares a source file's own anonymous types this warning (a test fixture that the tests derive from), but
  # in a batch every source file is an included one.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(tn_warnings INTERFACE -Wno-subobject-linkage)
  endif()
endif()

# Collects the sources of a module folder: every .cpp directly in each listed folder.
function(tn_collect_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

option(TN_TEST_DEBUG_INFO "Compile the test executables with debug information" OFF)

# One test executable per subsystem. Every test carries the subsystem label plus any extra labels.
#   tn_add_test_suite(NAME sub1 [TARGET sub1_gui] [LABELS gui db] [SUITE_LABELS "<regex>=<label>" ...]
#                     [OWN_MAIN | QT_MAIN] SOURCES ... LIBS ...)
# TARGET names the executable when a subsystem has more than one (default: <NAME>_tests); OWN_MAIN when the
# sources bring their own main(); QT_MAIN for widget tests, whose main() makes the QApplication first.
# SUITE_LABELS give the suites whose names match a regular expression one label more (the tests of a module that
# another subsystem's work added to and whose label asks for them too).
function(tn_add_test_suite)
  cmake_parse_arguments(T "OWN_MAIN;QT_MAIN" "NAME;TARGET" "LABELS;SUITE_LABELS;SOURCES;LIBS" ${ARGN})
  if(NOT TN_BUILD_TESTS OR NOT T_SOURCES)
    return()
  endif()
  if(NOT T_TARGET)
    set(T_TARGET ${T_NAME}_tests)
  endif()
  if(T_QT_MAIN)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    list(APPEND T_LIBS tn_qt_test_main Qt6::Widgets)
  endif()
  add_executable(${T_TARGET} ${T_SOURCES})
  if(T_OWN_MAIN OR T_QT_MAIN)
    set(gtest GTest::gtest)
  else()
    set(gtest GTest::gtest_main)
  endif()
  target_link_libraries(${T_TARGET} PRIVATE ${T_LIBS} tn_testsupport ${gtest} GTest::gmock tn_warnings)
  # Test code is compiled once and run once: optimising it costs more build time than it saves in the run, and
  # its debug information costs a fifth of its compile time (TN_TEST_DEBUG_INFO brings it back for a debugger).
  target_compile_options(${T_TARGET} PRIVATE -O0)
  if(NOT TN_TEST_DEBUG_INFO)
    target_compile_options(${T_TARGET} PRIVATE -g0)
  endif()
  # The test executables' precompiled headers are given once every target exists (cmake/QtPch.cmake): a test
  # that links Qt's widgets, directly or through a library, compiles with their flags and needs the widget tests'.
  set_target_properties(${T_TARGET} PROPERTIES TN_TEST ON)
  # One ctest test per GoogleTest suite: a process per test would spend more time starting, loading the
  # libraries and preparing fixtures than most tests take, and the suites do not depend on a fresh process
  # between their tests. ctest -R and -L select suites; --gtest_filter picks single tests inside one.
  set(labels "${T_NAME}")
  list(APPEND labels ${T_LABELS})
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${T_TARGET}_suites.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT
"set(TN_EXE \"$<TARGET_FILE:${T_TARGET}>\")
set(TN_TARGET \"${T_TARGET}\")
set(TN_LIST \"${CMAKE_CURRENT_BINARY_DIR}/${T_TARGET}_suite_names.cmake\")
set(TN_WORKDIR \"${CMAKE_BINARY_DIR}\")
set(TN_LABELS \"${labels}\")
set(TN_SUITE_LABELS \"${T_SUITE_LABELS}\")
set(TN_TIMEOUT 900)
include(\"${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
