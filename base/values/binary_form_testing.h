// Test helpers for the binary forms of values: the bytes a value is written
// as, and those bytes as spaced upper-case hex for failure messages.
#ifndef BASE_VALUES_BINARY_FORM_TESTING_H_
#define BASE_VALUES_BINARY_FORM_TESTING_H_

#include <string>

#include "base/values/string_serialization.h"

namespace vuri {
namespace bs {
namespace binary_testing {

inline std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// The bytes `value` is written as (`narrow`: 8-bit text where the form has a choice).
template <class T>
std::string Written(const T& value, bool narrow) {
  MemoryStream out;
  BinarySerialization<T>::ImplSerialize(out, value, narrow);
  return out.Buffer();
}

}  // namespace binary_testing
}  // namespace bs
}  // namespace vuri

#endif  // BASE_VALUES_BINARY_FORM_TESTING_H_
