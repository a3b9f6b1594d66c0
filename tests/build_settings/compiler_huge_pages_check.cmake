# kovu_compiler_huge_pages (cmake/compiler_huge_pages.cmake) on hosts and
# with launchers and compilers given here: where the library is not known to
# work, or the C or the C++ compiler run with it fails, the compilers are
# left as they are and the configuration says why.
#
#   cmake -DC_COMPILER=cc -DCXX_COMPILER=c++ -DENV=/usr/bin/env -DPROCESSOR=x86_64 -DWORK=dir
#         -P compiler_huge_pages_check.cmake
# Each case runs in a cmake of its own (CASE set), which prints the
# environment the launcher would set after the function's messages.
if(DEFINED CASE)
  include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/compiler_huge_pages.cmake")
  set(CMAKE_C_COMPILER "${C_COMPILER}")
  set(CMAKE_CXX_COMPILER "${CASE_CXX_COMPILER}")
  set(CMAKE_HOST_SYSTEM_PROCESSOR "${CASE_PROCESSOR}")
  set(ENV_PROGRAM "${CASE_LAUNCHER}")
  file(MAKE_DIRECTORY "${WORK}")
  kovu_compiler_huge_pages(env "${WORK}")
  message(STATUS "env: [${env}]")
  return()
endif()

cmake_policy(SET CMP0007 NEW)
find_program(FALSE_PROGRAM false REQUIRED)
# A C++ compiler that works, but not with a library preloaded into it.
set(refusing "${WORK}-tools/c++-refusing-preload")
file(WRITE "${refusing}" "#!/bin/sh\n[ -z \"$LD_PRELOAD\" ] || { echo 'no preloaded library here' >&2; exit 1; }\n"
                         "exec '${CXX_COMPILER}' \"$@\"\n")
file(CHMOD "${refusing}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
# name | host processor | launcher | C++ compiler | what the configuration says | env set
set(cases
  "a launcher that fails|${PROCESSOR}|${FALSE_PROGRAM}|${CXX_COMPILER}|the C compiler run with them failed|no"
  "s390x|s390x|${ENV}|${CXX_COMPILER}|not s390x|no"
  "ppc64le|ppc64le|${ENV}|${CXX_COMPILER}|not ppc64le|no")
if(PROCESSOR MATCHES "^(x86_64|AMD64|aarch64|arm64)$")
  list(APPEND cases
    "a C++ compiler that fails with the library|${PROCESSOR}|${ENV}|${refusing}|the C[+][+] compiler run with them failed \\(1\\): no preloaded library here|no"
    "this host|${PROCESSOR}|${ENV}|${CXX_COMPILER}||yes")
endif()
set(failed 0)
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" c "${c}")
  list(GET c 0 name)
  list(GET c 1 processor)
  list(GET c 2 launcher)
  list(GET c 3 cxx)
  list(GET c 4 said)
  list(GET c 5 set)
  file(REMOVE_RECURSE "${WORK}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCASE=1 -DCASE_PROCESSOR=${processor} -DCASE_LAUNCHER=${launcher}
            -DC_COMPILER=${C_COMPILER} -DCASE_CXX_COMPILER=${cxx} -DWORK=${WORK} -P "${CMAKE_CURRENT_LIST_FILE}"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  set(ok TRUE)
  if(NOT result EQUAL 0)
    set(ok FALSE)
  elseif(set STREQUAL "yes" AND NOT output MATCHES "env: \\[LD_PRELOAD=[^]]*GLIBC_TUNABLES=")
    set(ok FALSE)
  elseif(set STREQUAL "no" AND NOT output MATCHES "env: \\[\\]")
    set(ok FALSE)
  elseif(NOT said STREQUAL "" AND NOT output MATCHES "Compilers run without huge pages: [^\n]*${said}")
    set(ok FALSE)
  endif()
  if(NOT ok)
    message("FAILED ${name}: expected env set: ${set}, message: '${said}'; got (${result}):\n${output}")
    set(failed 1)
  else()
    message("ok ${name}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}" "${WORK}-tools")
if(failed)
  message(FATAL_ERROR "huge pages check failed")
endif()
