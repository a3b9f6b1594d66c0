#pragma once

// Small text helpers shared by the field value types: strict 8-bit encoding
// and decoding (errors throw the codec's exception) and reading one
// whitespace-delimited word from a stream. Internal to the library.

#include <istream>
#include <string>

#include "base/codecs/encoding.h"

namespace vuri {
namespace detail {

inline std::string EncodeStrict(const std::wstring& text, Encoding::Type type) {
  std::string result;
  StlContainerAllocator<std::string> out(result);
  EncodeString(out, text.data(), text.size(), type, ExceptionThrowPolicy{});
  return result;
}

inline std::wstring DecodeStrict(const std::string& bytes, Encoding::Type type) {
  std::wstring result;
  StlContainerAllocator<std::wstring> out(result);
  DecodeString(out, bytes.data(), bytes.size(), type, ExceptionThrowPolicy{});
  return result;
}

template <class CharT>
std::basic_string<CharT> ReadWord(std::basic_istream<CharT>& in) {
  std::basic_string<CharT> word;
  in >> word;
  return word;
}

}  // namespace detail
}  // namespace vuri
