# Project-wide compile settings and the helpers every module uses.

add_library(tn_warnings INTERFACE)
target_compile_options(tn_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

if(TN_SANITIZE)
  add_compile_options(-fsanitize=${TN_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TN_SANITIZE})
endif()

# Fuzz builds instrument every library for coverage, so the fuzzer sees the paths inside them; only the fuzz
# executables link libFuzzer's own main.
if(TN_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Libraries must resolve every symbol at link time, as the packages they stand for do when they load.
set(TN_NO_UNDEFINED -Wl,--no-undefined)
if(TN_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # clang links the sanitizer run time into executables only: shared libraries leave its symbols open.
  set(TN_NO_UNDEFINED)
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

# One test executable per subsystem. Every test carries the subsystem label plus any extra labels.
#   tn_add_test_suite(NAME sub1 [TARGET sub1_gui] [LABELS gui db] [OWN_MAIN | QT_MAIN] SOURCES ... LIBS ...)
# TARGET names the executable when a subsystem has more than one (default: <NAME>_tests); OWN_MAIN when the
# sources bring their own main(); QT_MAIN for widget tests, whose main() makes the QApplication first.
function(tn_add_test_suite)
  cmake_parse_arguments(T "OWN_MAIN;QT_MAIN" "NAME;TARGET" "LABELS;SOURCES;LIBS" ${ARGN})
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
  gtest_discover_tests(${T_TARGET}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    TEST_LIST ${T_TARGET}_TESTS
    PROPERTIES TIMEOUT 120)
  # A list of labels does not survive the discovery's PROPERTIES (it arrives split), so the labels are set on
  # the discovered tests by a script that ctest reads after the discovered list.
  set(labels "${T_NAME}")
  list(APPEND labels ${T_LABELS})
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${T_TARGET}_labels.cmake")
  file(WRITE "${script}" "if(${T_TARGET}_TESTS)\n  set_tests_properties(\${${T_TARGET}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
