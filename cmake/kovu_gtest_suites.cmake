# Registers the test suites of one GoogleTest program with ctest, one ctest
# test per suite. ctest includes the file that kovu_tests() generates for each
# program (TEST_INCLUDE_FILES), which calls kovu_gtest_add_suites() when the
# program is newer than the list written last time; the list is then read
# back with include().
#
# A ctest test "Suite" runs `<program> --gtest_filter=Suite.*`, so that a
# suite's cases share one process start (under AddressSanitizer that start
# and the leak check at exit cost about 0.3 s). Parameterised suites list as
# "Prefix/Suite" and typed ones as "Suite/0"; each is a test of its own under
# that name. A program that cannot list its tests gets one test,
# <program>_NOT_LISTED, which fails with the program's output.

# kovu_gtest_add_suites(PROGRAM exe TARGET name TESTS_FILE file
#                       [EXECUTOR cmd] [LABELS l...] [TIMEOUT s] [CASE_TIMEOUT s]
#                       [DISCOVERY_TIMEOUT s])
# Writes TESTS_FILE with an add_test() and set_tests_properties() per suite.
# A suite's time limit is TIMEOUT plus CASE_TIMEOUT for each case after the
# first. A suite whose every case skips is reported as skipped. Without
# times from an earlier run, ctest starts the suites with most cases first.
function(kovu_gtest_add_suites)
  cmake_parse_arguments(ARG "" "PROGRAM;TARGET;TESTS_FILE;TIMEOUT;CASE_TIMEOUT;DISCOVERY_TIMEOUT"
    "EXECUTOR;LABELS" ${ARGN})
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 60)
  endif()
  execute_process(
    COMMAND ${ARG_EXECUTOR} "${ARG_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${CMAKE_CURRENT_LIST_DIR}"
    TIMEOUT ${ARG_DISCOVERY_TIMEOUT}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    RESULT_VARIABLE result)

  set(executor "")
  foreach(part IN LISTS ARG_EXECUTOR)
    string(APPEND executor "[==[${part}]==] ")
  endforeach()

  set(content "")
  string(APPEND content "# Written by kovu_gtest_suites.cmake from ${ARG_PROGRAM} --gtest_list_tests\n")
  # Two programs may hold suites of one name (a program and its threaded
  # sibling): ctest reads every program's list in one run, and the suite that
  # comes second is named <program>/<Suite>.
  string(APPEND content
    "function(_kovu_suite_name var name program)\n"
    "  get_property(taken GLOBAL PROPERTY KOVU_CTEST_SUITES)\n"
    "  list(FIND taken \"\${name}\" index)\n"
    "  if(NOT index EQUAL -1)\n"
    "    set(name \"\${program}/\${name}\")\n"
    "  endif()\n"
    "  set_property(GLOBAL APPEND PROPERTY KOVU_CTEST_SUITES \"\${name}\")\n"
    "  set(\${var} \"\${name}\" PARENT_SCOPE)\n"
    "endfunction()\n")
  if(NOT result EQUAL 0)
    # The program is run again as the test, so that its output shows why.
    string(APPEND content
      "add_test([==[${ARG_TARGET}_NOT_LISTED]==] ${executor}[==[${ARG_PROGRAM}]==] --gtest_list_tests)\n"
      "set_tests_properties([==[${ARG_TARGET}_NOT_LISTED]==] PROPERTIES"
      " FAIL_REGULAR_EXPRESSION [==[.]==] LABELS [==[${ARG_LABELS}]==])\n")
    file(WRITE "${ARG_TESTS_FILE}" "${content}")
    return()
  endif()

  # Characters that CMake's lists treat specially may appear in the
  # comments after a parameterised case; they are not part of any name.
  string(REPLACE ";" "," output "${output}")
  string(REPLACE "[" "(" output "${output}")
  string(REPLACE "]" ")" output "${output}")
  string(REPLACE "\\" "/" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")

  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_|/DISABLED_")
        set(suite "")
      else()
        list(APPEND suites "${suite}")
        set(count_${suite} 0)
      endif()
    elseif(suite AND line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)( *#.*)?$")
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR count_${suite} "${count_${suite}} + 1")
      endif()
    elseif(NOT line MATCHES "^ ")
      set(suite "")
    endif()
  endforeach()

  foreach(suite IN LISTS suites)
    set(count ${count_${suite}})
    if(count EQUAL 0)
      continue()
    endif()
    math(EXPR timeout "${ARG_TIMEOUT} + ${ARG_CASE_TIMEOUT} * (${count} - 1)")
    if(count EQUAL 1)
      set(skipped "1 test")
    else()
      set(skipped "${count} tests")
    endif()
    string(APPEND content
      "_kovu_suite_name(_kovu_name [==[${suite}]==] [==[${ARG_TARGET}]==])\n"
      "add_test(\"\${_kovu_name}\" ${executor}[==[${ARG_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties(\"\${_kovu_name}\" PROPERTIES"
      " LABELS [==[${ARG_LABELS}]==] TIMEOUT ${timeout} COST ${count}"
      " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\] ${skipped}, listed below]==])\n")
  endforeach()
  file(WRITE "${ARG_TESTS_FILE}" "${content}")
endfunction()
