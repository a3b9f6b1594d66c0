# Whether the compilers can run with their memory in transparent huge pages
# (see KOVU_COMPILER_HUGE_PAGES in CMakeLists.txt), and the environment that
# gives them the pages.
#
# kovu_compiler_huge_pages(<out> <build folder>) sets <out> to the variables
# the compiler launcher sets (LD_PRELOAD=<library> GLIBC_TUNABLES=...), or to
# nothing, with a message saying why, when:
#  - the host is neither x86-64 nor AArch64 (CMAKE_HOST_SYSTEM_PROCESSOR):
#    the library calls the kernel's mmap with its six arguments as they are
#    there; s390x, for one, takes them in a block;
#  - the build folder's path holds a space or colon (LD_PRELOAD splits there);
#  - the library does not build, or the C compiler or the C++ compiler (which
#    does most of the work), run through ENV_PROGRAM with it, does not
#    compile a one-line file.
# It reads ENV_PROGRAM, CMAKE_C_COMPILER and CMAKE_CXX_COMPILER; the library
# is built into the build folder again only when its source changed.
set(_kovu_huge_pages_source "${CMAKE_CURRENT_LIST_DIR}/compiler_huge_pages.c")

function(kovu_compiler_huge_pages out binaryDir)
  set(${out} "" PARENT_SCOPE)
  set(library "${binaryDir}/kovu-compiler-huge-pages.so")
  string(TOLOWER "${CMAKE_HOST_SYSTEM_PROCESSOR}" processor)
  if(NOT processor MATCHES "^(x86_64|amd64|aarch64|arm64)$")
    message(STATUS "Compilers run without huge pages: the preloaded library is for x86-64 and AArch64, "
                   "not ${CMAKE_HOST_SYSTEM_PROCESSOR}")
    return()
  endif()
  if(library MATCHES "[ :]")
    message(STATUS "Compilers run without huge pages: the build folder's path holds a space or colon")
    return()
  endif()
  set(result 0)
  if("${_kovu_huge_pages_source}" IS_NEWER_THAN "${library}")
    execute_process(
      COMMAND ${CMAKE_C_COMPILER} -O2 -shared -fPIC -o "${library}" "${_kovu_huge_pages_source}"
      RESULT_VARIABLE result
      OUTPUT_QUIET ERROR_VARIABLE error)
  endif()
  if(NOT result EQUAL 0)
    file(REMOVE "${library}")
    message(STATUS "Compilers run without huge pages: ${error}")
    return()
  endif()
  # Each compiler run with the library and the tunable, as the launcher runs it.
  set(env LD_PRELOAD=${library} GLIBC_TUNABLES=glibc.malloc.hugetlb=1)
  set(check "${binaryDir}/kovu-compiler-huge-pages-check")
  foreach(language C CXX)
    if(language STREQUAL "C")
      set(name "the C compiler")
      set(source "${check}.c")
    else()
      set(name "the C++ compiler")
      set(source "${check}.cpp")
    endif()
    file(WRITE "${source}" "int kovu_compiler_huge_pages_check(void) { return 0; }\n")
    execute_process(
      COMMAND ${ENV_PROGRAM} ${env} ${CMAKE_${language}_COMPILER} -c -o "${check}.o" "${source}"
      RESULT_VARIABLE result
      OUTPUT_VARIABLE output ERROR_VARIABLE output)
    file(REMOVE "${source}" "${check}.o")
    if(NOT result EQUAL 0)
      string(STRIP "${output}" output)
      message(STATUS "Compilers run without huge pages: ${name} run with them failed (${result}): ${output}")
      return()
    endif()
  endforeach()
  set(${out} ${env} PARENT_SCOPE)
endfunction()
