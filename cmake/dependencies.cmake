# Outside libraries, all from Debian packages (see scripts/setup).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS
  regex program_options filesystem iostreams date_time random thread system chrono context)
find_package(ZLIB REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
find_library(GMP_LIBRARY gmp REQUIRED)
find_path(GMP_INCLUDE_DIR gmp.h REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
# Debian's interpreter, with Debian's python3-* modules, runs the checks.
if(EXISTS /usr/bin/python3 AND NOT Python3_EXECUTABLE)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# RapidJSON is header-only; found here so that a missing package fails early.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
