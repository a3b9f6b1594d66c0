// The stand-alone fuzz driver's contract with a fuzz target.
//
// A target defines LLVMFuzzerTestOneInput (the libFuzzer entry point, so the
// same file links with libFuzzer under clang) and the two functions below.
// The driver first runs every seed as it is, then random mutations of the
// seeds with a fixed random seed, so a CI run is repeatable. A target reports
// a fault by crashing (a sanitizer report, an abort or __builtin_trap()).
#ifndef TESTS_SUPPORT_FUZZ_DRIVER_H_
#define TESTS_SUPPORT_FUZZ_DRIVER_H_

#include <cstdio>
#include <string>
#include <vector>

// A broken promise of the code under test: says which one, then stops as a
// fuzz fault.
#define FUZZ_EXPECT(condition)                                                        \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "%s:%d: expected %s\n", __FILE__, __LINE__, #condition); \
      __builtin_trap();                                                               \
    }                                                                                 \
  } while (0)

namespace fuzz {

// Well-formed and nearly well-formed inputs that reach deep into the decoder.
std::vector<std::string> Seeds();

// Byte strings worth inserting at random places (keywords, separators,
// length fields); may be empty.
std::vector<std::string> Tokens();

}  // namespace fuzz

#endif  // TESTS_SUPPORT_FUZZ_DRIVER_H_
