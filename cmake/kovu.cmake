# Small helpers through which a folder declares its sources and tests.
include(GoogleTest)

# All tests labelled "tsan" are built by this target, so that the
# ThreadSanitizer build compiles only what those tests need.
add_custom_target(tsan_tests)

# kovu_add_subfolders(<dir>): adds every direct sub-folder of <dir> that has
# a CMakeLists.txt, so that a new folder needs no edit elsewhere.
function(kovu_add_subfolders dir)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# Unity builds: a library that opts in with kovu_unity() compiles each
# folder's sources in batches of about KOVU_UNITY_BATCH files, one
# translation unit per batch, which parses the shared headers once per batch
# instead of once per file. Batches never cross folders, so a file added to
# one folder leaves the other folders' batches (and their cached objects) as
# they are. -DKOVU_UNITY_BUILD=OFF compiles every file on its own, which is
# also how to check that each file includes what it uses.
option(KOVU_UNITY_BUILD "Compile opted-in libraries in unity batches" ON)
set(KOVU_UNITY_BATCH 16 CACHE STRING "Files per unity batch")

# kovu_unity(<target>): compiles the sources that kovu_sources() adds to
# <target> from now on in unity batches (when KOVU_UNITY_BUILD is on).
function(kovu_unity target)
  if(KOVU_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_MODE GROUP
      KOVU_UNITY ON)
  endif()
endfunction()

# kovu_objects_target(<name> FOLDERS dir... [PROGRAMS]): a target that
# compiles the object files of every library (with PROGRAMS: also of every
# program) declared in the folders and their sub-folders, and links nothing.
# Built with KOVU_UNITY_BUILD off, it checks that each of those files compiles
# on its own (`make test` does this, with KOVU_SYNTAX_ONLY).
function(kovu_objects_target name)
  cmake_parse_arguments(ARG "PROGRAMS" "" "FOLDERS" ${ARGN})
  set(types "STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY")
  if(ARG_PROGRAMS)
    string(APPEND types "|EXECUTABLE")
  endif()
  set(prefixes)
  foreach(folder IN LISTS ARG_FOLDERS)
    get_filename_component(folder "${folder}" ABSOLUTE)
    list(APPEND prefixes "${folder}/")
  endforeach()
  get_property(pending DIRECTORY PROPERTY SUBDIRECTORIES)
  set(objects)
  while(pending)
    list(POP_FRONT pending dir)
    get_property(children DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${children})
    set(inside FALSE)
    foreach(prefix IN LISTS prefixes)
      string(FIND "${dir}/" "${prefix}" at)
      if(at EQUAL 0)
        set(inside TRUE)
      endif()
    endforeach()
    if(NOT inside)
      continue()
    endif()
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(${types})$")
        list(APPEND objects $<TARGET_OBJECTS:${t}>)
      endif()
    endforeach()
  endwhile()
  add_custom_target(${name} DEPENDS ${objects})
endfunction()

# kovu_sources(<target> [SOURCES f...] [NO_UNITY f...])
# Adds the folder's sources to <target>: the listed files, or else every
# *.cpp of the folder except *_test.cpp, *_bench.cpp and fake_*.cpp. For a
# target under kovu_unity(), the files are grouped into unity batches, except
# those listed under NO_UNITY, which are compiled on their own.
function(kovu_sources target)
  cmake_parse_arguments(ARG "" "" "SOURCES;NO_UNITY" ${ARGN})
  if(ARG_SOURCES)
    set(files ${ARG_SOURCES})
  else()
    file(GLOB files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    list(FILTER files EXCLUDE REGEX "(_test|_bench)\\.cpp$|/fake_[^/]*\\.cpp$")
  endif()
  set(absolute)
  foreach(f IN LISTS files)
    get_filename_component(f "${f}" ABSOLUTE)
    list(APPEND absolute "${f}")
  endforeach()
  target_sources(${target} PRIVATE ${absolute})

  get_target_property(unity ${target} KOVU_UNITY)
  if(NOT unity)
    return()
  endif()
  foreach(f IN LISTS ARG_NO_UNITY)
    get_filename_component(f "${f}" ABSOLUTE)
    list(REMOVE_ITEM absolute "${f}")
  endforeach()
  list(LENGTH absolute count)
  if(count EQUAL 0)
    return()
  endif()
  # A folder may call kovu_sources() several times; each call gets its own
  # batches.
  get_property(call DIRECTORY PROPERTY KOVU_UNITY_CALLS)
  if(NOT call)
    set(call 0)
  endif()
  math(EXPR next "${call} + 1")
  set_property(DIRECTORY PROPERTY KOVU_UNITY_CALLS ${next})
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(MAKE_C_IDENTIFIER "${folder}" folder)
  kovu_unity_batches(${target} "${folder}_${call}" ${absolute})
endfunction()

# kovu_unity_batches(<target> <group> f...)
# Spreads the files (absolute paths) evenly over the fewest unity batches of
# at most KOVU_UNITY_BATCH files, named <group>_<n>.
function(kovu_unity_batches target group)
  set(files ${ARGN})
  list(LENGTH files count)
  if(count EQUAL 0)
    return()
  endif()
  math(EXPR batches "(${count} + ${KOVU_UNITY_BATCH} - 1) / ${KOVU_UNITY_BATCH}")
  set(index 0)
  foreach(f IN LISTS files)
    math(EXPR batch "${index} * ${batches} / ${count}")
    set_source_files_properties("${f}" TARGET_DIRECTORY ${target}
      PROPERTIES UNITY_GROUP "${group}_${batch}")
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

# Test programs share one precompiled header of GoogleTest, GoogleMock and
# the standard headers most tests use. It is built once, by the small
# program kovu_test_pch, whose compile flags are those of every test program
# (the same global options, position-independent executable code); a test
# program whose flags differ would fall back to the plain headers and say so
# under -Winvalid-pch. The header holds no Boost header on purpose: test
# programs differ in Boost's *_DYN_LINK definitions, which those headers read.
#
# The test programs' own code compiles at KOVU_TEST_OPTIMIZATION (default
# -O0): most of a test program's compile time is code generation for the
# expanded assertions and mocks, which -O0 cuts by about 40 % against -O1
# (and -O1 by about 30 % against -O2), while the libraries under test keep
# the configuration's level.
#
# Every test program compiles with -pthread: some libraries (GLib, libnice)
# hand it on through their compile flags, and a program whose flags differ
# from the header's only by it (it defines _REENTRANT) could not use it.
option(KOVU_TEST_PCH "Precompile the common headers of the test programs" ON)
set(KOVU_TEST_OPTIMIZATION "-O0" CACHE STRING "Optimization of the test programs' own code (empty: the configuration's)")
set(KOVU_TEST_COMPILE_OPTIONS -pthread)
if(KOVU_TEST_OPTIMIZATION AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  list(APPEND KOVU_TEST_COMPILE_OPTIONS ${KOVU_TEST_OPTIMIZATION})
endif()
# In the sanitizer builds the test programs' own code carries no debug
# information (KOVU_TEST_DEBUG_INFO, default -g0): a sanitizer's report still
# names every frame, and the libraries' frames keep their lines, while a test
# program compiles in about a quarter less time (the signaling tests: 18.0 s
# against 24.4 s at -g1). A test's own failures give their file and line
# either way.
set(KOVU_TEST_DEBUG_INFO "-g0" CACHE STRING "Debug information of the test programs' own code in the sanitizer builds (empty: the configuration's)")
if(KOVU_SANITIZER AND KOVU_TEST_DEBUG_INFO)
  list(APPEND KOVU_TEST_COMPILE_OPTIONS ${KOVU_TEST_DEBUG_INFO})
endif()
if(KOVU_TEST_PCH)
  set(_kovu_pch_main "${CMAKE_BINARY_DIR}/kovu_test_pch_main.cpp")
  if(NOT EXISTS "${_kovu_pch_main}")
    file(WRITE "${_kovu_pch_main}" "int main() { return 0; }\n")
  endif()
  add_executable(kovu_test_pch EXCLUDE_FROM_ALL "${_kovu_pch_main}")
  target_link_libraries(kovu_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  target_compile_options(kovu_test_pch PRIVATE ${KOVU_TEST_COMPILE_OPTIONS})
  target_precompile_headers(kovu_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <cstring> <functional>
    <map> <memory> <mutex> <set> <sstream> <string> <thread> <vector>)
endif()

# kovu_tests(<name> LIBS lib... [LABELS label...] [SOURCES f...] [TIMEOUT s]
#            [PER_CASE])
# Builds one test program <name> from the folder's *_test.cpp files (or the
# listed SOURCES) with GoogleTest, and registers it with ctest under the
# labels given (default: unit). Tests labelled "tsan" are also built by the
# tsan_tests target.
#
# Each test suite is one ctest test named after the suite, which runs the
# suite's cases in one process (see kovu_gtest_suites.cmake); its time limit
# is TIMEOUT (default 120 s) plus KOVU_TEST_CASE_TIMEOUT for every further
# case. PER_CASE registers every case as a test of its own instead, for a
# program whose cases each need a fresh process.
#
# With KOVU_UNITY_BUILD on, a test program's files compile in unity batches
# of KOVU_TEST_UNITY_BATCH files (in the order given), so helpers in unnamed
# namespaces need names of their own within each program; a file that is
# better left alone gets the source property SKIP_UNITY_BUILD_INCLUSION.
# Most programs fit in one batch of 16: the libraries' headers are parsed and
# the assertion and mock templates they instantiate are generated once per
# program, which takes about a third less time than batches of four (the
# record tests: 60 CPU-seconds against 94).
set(KOVU_TEST_UNITY_BATCH 16 CACHE STRING "Files per unity batch of a test program (1: no batches)")
set(KOVU_TEST_CASE_TIMEOUT 30 CACHE STRING "Seconds a suite's time limit grows by per case")
set(_kovu_gtest_suites_script "${CMAKE_CURRENT_LIST_DIR}/kovu_gtest_suites.cmake")
function(kovu_tests name)
  cmake_parse_arguments(ARG "PER_CASE" "TIMEOUT" "LIBS;LABELS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(files ${ARG_SOURCES})
  else()
    file(GLOB files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  endif()
  if(NOT files)
    return()
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${files})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_options(${name} PRIVATE ${KOVU_TEST_COMPILE_OPTIONS})
  if(KOVU_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM kovu_test_pch)
  endif()
  if(KOVU_UNITY_BUILD AND KOVU_TEST_UNITY_BATCH GREATER 1)
    set_target_properties(${name} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${KOVU_TEST_UNITY_BATCH})
  endif()
  if("tsan" IN_LIST ARG_LABELS)
    add_dependencies(tsan_tests ${name})
  endif()

  if(ARG_PER_CASE)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_LIST ${name}_TESTS
      PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    # Discovery cannot carry a list-valued property, so the labels are set by
    # a script that ctest includes after the discovered tests.
    set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${labels_file}"
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
    return()
  endif()

  # The suites are listed when ctest starts, from the program as built, and
  # listed again only when the program or this file changes.
  get_property(executor TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites")
  string(CONCAT content
    "if(EXISTS [==[$<TARGET_FILE:${name}>]==])\n"
    "  if(NOT EXISTS [==[${base}.cmake]==] OR\n"
    "     NOT [==[${base}.cmake]==] IS_NEWER_THAN [==[$<TARGET_FILE:${name}>]==] OR\n"
    "     NOT [==[${base}.cmake]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    include([==[${_kovu_gtest_suites_script}]==])\n"
    "    kovu_gtest_add_suites(\n"
    "      PROGRAM [==[$<TARGET_FILE:${name}>]==]\n"
    "      TARGET [==[${name}]==]\n"
    "      TESTS_FILE [==[${base}.cmake]==]\n"
    "      EXECUTOR [==[${executor}]==]\n"
    "      LABELS [==[${ARG_LABELS}]==]\n"
    "      TIMEOUT ${ARG_TIMEOUT}\n"
    "      CASE_TIMEOUT ${KOVU_TEST_CASE_TIMEOUT}\n"
    "      DISCOVERY_TIMEOUT 60)\n"
    "  endif()\n"
    "  include([==[${base}.cmake]==])\n"
    "else()\n"
    "  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# kovu_python_test(<name> SCRIPT file [ARGS a...] [LABELS label...] [TIMEOUT s])
# Runs a Python check as a test (default label: interop). ARGS may use
# generator expressions such as $<TARGET_FILE:tool>. These checks start many
# sanitizer-built probe processes, so their default limit is 300 s.
function(kovu_python_test name)
  cmake_parse_arguments(ARG "" "SCRIPT;TIMEOUT" "ARGS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS interop)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SCRIPT}" ${ARG_ARGS})
  # Without times from an earlier run, ctest starts the tests of highest
  # COST first: these checks are the longest tests, and the suites' cost is
  # their number of cases.
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} COST ${ARG_TIMEOUT})
endfunction()

# kovu_benchmark(<name> SOURCES f... LIBS lib...)
# A Google Benchmark program; `make bench` runs every one of them.
# No test runs a benchmark, so the sanitizer configurations leave them out of
# their default target (`make test` checks that their files compile with the
# libraries' in build/nounity, target benchmark_objects); building one there
# by name still works, its own code compiled as the tests' is.
function(kovu_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  if(KOVU_SANITIZER)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    if(KOVU_TEST_OPTIMIZATION)
      target_compile_options(${name} PRIVATE ${KOVU_TEST_OPTIMIZATION})
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY KOVU_BENCHMARKS ${name})
endfunction()

# kovu_test_tool(<target>)
# For a program that serves the tests (a local server, a test peer): in the
# sanitizer builds its own code compiles as the tests' does (at
# KOVU_TEST_OPTIMIZATION, with KOVU_TEST_DEBUG_INFO). The local signaling
# server's and the operator's sources expand Boost.Beast, Asio and the
# client's pipeline templates, which take two to three times as long at -O1
# under the sanitizers; the release build, which `make run` uses, keeps its
# level.
function(kovu_test_tool target)
  if(KOVU_SANITIZER)
    target_compile_options(${target} PRIVATE ${KOVU_TEST_OPTIMIZATION} ${KOVU_TEST_DEBUG_INFO})
  endif()
endfunction()

# kovu_fuzz(<name> SOURCES f... LIBS lib... [ITERATIONS n])
# A fuzz target (it defines LLVMFuzzerTestOneInput and fuzz::Seeds/Tokens,
# see tests/support/fuzz_driver.h) linked with the stand-alone driver and run
# briefly as a unit test: the seeds, then <n> mutations (default 20000). The
# driver is compiled once for all fuzz targets.
function(kovu_fuzz name)
  cmake_parse_arguments(ARG "" "ITERATIONS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_ITERATIONS)
    set(ARG_ITERATIONS 20000)
  endif()
  if(NOT TARGET kovu_fuzz_driver)
    add_library(kovu_fuzz_driver OBJECT "${CMAKE_SOURCE_DIR}/tests/support/fuzz_driver.cpp")
  endif()
  add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:kovu_fuzz_driver>)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name} ${ARG_ITERATIONS})
  set_tests_properties(${name} PROPERTIES LABELS "unit;fuzz" TIMEOUT 180 COST 20)
endfunction()
