# Read by ctest for one test executable (see tn_add_test_suite): registers one test per GoogleTest suite, which
# runs the suite's tests in one process. The list is taken from the executable when it is newer than the last
# list, so ctest sees new tests without a reconfigure.
#   Set before: TN_EXE, TN_TARGET, TN_LIST, TN_WORKDIR, TN_LABELS, TN_SUITE_LABELS ("<regex>=<label>" entries),
#   TN_TIMEOUT
if(NOT EXISTS "${TN_EXE}")
  add_test("${TN_TARGET}/NOT_BUILT" "${TN_EXE}")
  return()
endif()
if(NOT EXISTS "${TN_LIST}" OR "${TN_EXE}" IS_NEWER_THAN "${TN_LIST}")
  execute_process(COMMAND "${TN_EXE}" --gtest_list_tests WORKING_DIRECTORY "${TN_WORKDIR}"
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status EQUAL 0)
    # A test that cannot be listed is one failing test, not a silent gap.
    add_test("${TN_TARGET}/NOT_LISTED" "${TN_EXE}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  # Suite lines start in the first column and end with a dot (a typed suite adds a comment); test names are
  # indented. Disabled suites are left to GoogleTest's own count, and so is a suite of disabled tests only (the
  # halves that other tests start in a process of their own, tours for a person): run by its filter it runs no
  # test and would count as passed.
  set(suite "")
  set(runs FALSE)
  list(APPEND lines "END.")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.( |$)")
      set(next "${CMAKE_MATCH_1}")
      if(runs AND NOT suite MATCHES "^DISABLED_|/DISABLED_")
        set(name "${TN_TARGET}/${suite}")
        string(APPEND content
          "add_test(\"${name}\" \"${TN_EXE}\" \"--gtest_filter=${suite}.*\")\n"
          "list(APPEND TN_SUITES \"${suite}\")\n")
      endif()
      set(suite "${next}")
      set(runs FALSE)
    elseif(line MATCHES "^  +([A-Za-z0-9_/]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      set(runs TRUE)
    endif()
  endforeach()
  file(WRITE "${TN_LIST}" "${content}")
endif()
set(TN_SUITES "")
include("${TN_LIST}")
# The labels are given here, not kept in the list: a changed label needs no new listing.
foreach(suite IN LISTS TN_SUITES)
  set(labels "${TN_LABELS}")
  foreach(rule IN LISTS TN_SUITE_LABELS)
    if(rule MATCHES "^(.*)=([^=]+)$")
      set(pattern "${CMAKE_MATCH_1}")
      set(label "${CMAKE_MATCH_2}")
      if(suite MATCHES "${pattern}")
        list(APPEND labels "${label}")
      endif()
    endif()
  endforeach()
  set_tests_properties("${TN_TARGET}/${suite}" PROPERTIES WORKING_DIRECTORY "${TN_WORKDIR}" TIMEOUT ${TN_TIMEOUT}
                       LABELS "${labels}")
endforeach()
