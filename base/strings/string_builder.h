#pragma once

// vuri::StringBuilder<CharT, String>: builds a string piece by piece, each
// piece written by vuri::Stringify straight into the string through a
// container allocator.

#include <string>
#include <utility>

#include "base/strings/allocator.h"
#include "base/strings/string_view.h"
#include "base/strings/stringify.h"

namespace vuri {

template <class CharT, class String = std::basic_string<CharT>>
class StringBuilder {
 public:
  StringBuilder() = default;
  explicit StringBuilder(String initial) : str_(std::move(initial)) {}

  // Appends the text of `value`.
  template <class T>
  StringBuilder& Append(const T& value) {
    vuri::Append(str_, value);
    return *this;
  }
  StringBuilder& Append(const CharT* text) {
    vuri::Append(str_, detail::BasicStringView<CharT>(text));
    return *this;
  }
  template <class T>
  StringBuilder& operator<<(const T& value) {
    return Append(value);
  }
  StringBuilder& operator<<(const CharT* text) { return Append(text); }

  const String& Str() const& noexcept { return str_; }
  String& Str() & noexcept { return str_; }
  String Release() { return std::move(str_); }

 private:
  String str_;
};

}  // namespace vuri
