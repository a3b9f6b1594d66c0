#pragma once

// ASCII conversions of the byte-stream operators: a character (or byte)
// outside ASCII throws the codecs' EncodeException.

#include <string>

#include "base/codecs/encoding.h"
#include "base/strings/allocator.h"

namespace vuri {
namespace detail {

inline std::string AsciiBytes(const std::wstring& text) {
  std::string out;
  StlContainerAllocator<std::string> a(out);
  EncodeString<Encoding::ASCII>(a, text.data(), text.size(), ExceptionThrowPolicy());
  return out;
}

inline std::wstring AsciiText(const std::string& bytes) {
  std::wstring out;
  StlContainerAllocator<std::wstring> a(out);
  DecodeString<Encoding::ASCII>(a, bytes.data(), bytes.size(), ExceptionThrowPolicy());
  return out;
}

}  // namespace detail
}  // namespace vuri
