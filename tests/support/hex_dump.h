#pragma once

// Test support: bytes as upper-case hexadecimal pairs separated by blanks,
// so that a failed comparison of byte strings shows which byte differs.

#include <string>

namespace vuri {
namespace testing {

inline std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace testing
}  // namespace vuri
