# Project-wide compile settings and the helpers every module uses.

add_library(tn_warnings INTERFACE)
target_compile_options(tn_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

if(TN_SANITIZE)
  add_compile_options(-fsanitize=${TN_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TN_SANITIZE})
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
#   tn_add_test_suite(NAME sub1 LABELS gui db SOURCES ... LIBS ...)
function(tn_add_test_suite)
  cmake_parse_arguments(T "" "NAME" "LABELS;SOURCES;LIBS" ${ARGN})
  if(NOT TN_BUILD_TESTS OR NOT T_SOURCES)
    return()
  endif()
  add_executable(${T_NAME}_tests ${T_SOURCES})
  target_link_libraries(${T_NAME}_tests PRIVATE ${T_LIBS} tn_testsupport GTest::gtest_main GTest::gmock tn_warnings)
  gtest_discover_tests(${T_NAME}_tests
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS "${T_NAME};${T_LABELS}" TIMEOUT 120)
endfunction()
