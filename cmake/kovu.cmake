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

# kovu_sources(<target> [SOURCES f...])
# Adds the folder's sources to <target>: the listed files, or else every
# *.cpp of the folder except *_test.cpp, *_bench.cpp and fake_*.cpp.
function(kovu_sources target)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(files ${ARG_SOURCES})
  else()
    file(GLOB files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    list(FILTER files EXCLUDE REGEX "(_test|_bench)\\.cpp$|/fake_[^/]*\\.cpp$")
  endif()
  target_sources(${target} PRIVATE ${files})
endfunction()

# kovu_tests(<name> LIBS lib... [LABELS label...] [SOURCES f...])
# Builds one test program <name> from the folder's *_test.cpp files (or the
# listed SOURCES) with GoogleTest, and registers each test case with ctest
# under the labels given (default: unit). Tests labelled "tsan" are also
# built by the tsan_tests target.
function(kovu_tests name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;LABELS;SOURCES" ${ARGN})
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
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  # Discovery cannot carry a list-valued property, so the labels are set by a
  # script that ctest includes after the discovered tests.
  set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${labels_file}"
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
  if("tsan" IN_LIST ARG_LABELS)
    add_dependencies(tsan_tests ${name})
  endif()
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
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT})
endfunction()

# kovu_benchmark(<name> SOURCES f... LIBS lib...)
# A Google Benchmark program; `make bench` runs every one of them.
function(kovu_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY KOVU_BENCHMARKS ${name})
endfunction()

# kovu_fuzz(<name> SOURCES f... LIBS lib... [ITERATIONS n])
# A fuzz target (it defines LLVMFuzzerTestOneInput and fuzz::Seeds/Tokens,
# see tests/support/fuzz_driver.h) linked with the stand-alone driver and run
# briefly as a unit test: the seeds, then <n> mutations (default 20000).
function(kovu_fuzz name)
  cmake_parse_arguments(ARG "" "ITERATIONS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_ITERATIONS)
    set(ARG_ITERATIONS 20000)
  endif()
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/fuzz_driver.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name} ${ARG_ITERATIONS})
  set_tests_properties(${name} PROPERTIES LABELS "unit;fuzz" TIMEOUT 180)
endfunction()
