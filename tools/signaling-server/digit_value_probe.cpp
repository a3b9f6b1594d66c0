// Prints "<code point in hex> <digit>" for every code point that DigitValue
// reads as a digit, in order: what digit_value_interop_test.py compares with
// Python's unicodedata.
#include <cstdint>
#include <cstdio>

#include "tools/signaling-server/digit_value.h"

int main() {
  for (std::uint32_t c = 0; c <= 0x10FFFF; ++c) {
    const int value = signaling_server::DigitValue(c);
    if (value >= 0) std::printf("%X %d\n", static_cast<unsigned>(c), value);
  }
  return 0;
}
