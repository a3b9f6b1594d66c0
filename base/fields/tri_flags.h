#pragma once

// vuri::TriFlags: 32 three-state flags (true, false, no value) packed in one
// 64-bit word; flag i occupies bits 2i and 2i+1. The value of the flags
// field type (code 12).
//
// Flag indexes run from 0 to 31: every operation given a larger index throws
// vuri::Exception rather than touch bits outside the word. A plain value:
// used by one thread at a time.

#include <cstdint>
#include <iosfwd>
#include <string>

#include <boost/logic/tribool.hpp>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/bimap.h"
#include "base/strings/destringify.h"
#include "base/strings/stringify.h"
#include "base/values/opt_array.h"

namespace vuri {

class VURI_EXPORT TriFlags {
 public:
  enum FlagValue : uint32_t {
    NoValue = 0,  // '?', indeterminate
    False = 1,    // '-'
    True = 2,     // '+'
    Invalid = 3,  // never produced by the setters; read as indeterminate
  };
  static constexpr unsigned long kFlagCount = 32;

  TriFlags() = default;
  explicit TriFlags(const OptArray<bool>& flags) { FromArray(flags); }

  // Clears the word, then element i sets flag i (absent: no value). A present
  // element past index 31 throws.
  void FromArray(const OptArray<bool>& flags);
  // 32 elements, element i from flag i: no value gives null, then false,
  // true; the invalid value 3 is logged and refused ("Недопустимое значение
  // флага!").
  OptArray<bool> ToArray() const;

  boost::logic::tribool operator[](unsigned long index) const;
  void Set(unsigned long index, const boost::logic::tribool& value);
  void Set(unsigned long index, bool value);
  void Set(unsigned long index, decltype(nullptr));
  void Set(unsigned long index, boost::logic::indeterminate_keyword_t);
  // Stores `value` unchecked (3 included).
  void SetFlag(unsigned long index, FlagValue value);
  FlagValue Flag(unsigned long index) const;
  static FlagValue ToFlagValue(const boost::logic::tribool& value) noexcept;

  // How many flags from 31 downwards are without a value (0..32), and the
  // index where that run starts (32 minus the count).
  unsigned long TrailingNullsCount() const noexcept;
  unsigned long FirstTrailingNullIndex() const noexcept { return kFlagCount - TrailingNullsCount(); }

  uint64_t Word() const noexcept { return word_; }
  void SetWord(uint64_t word) noexcept { word_ = word; }

  // 32 characters '+', '-', '?'; a pair value 3 throws "Недопустимое
  // значение флага!".
  std::wstring ToString() const;
  // Parses the 32-character form (characters past the 32nd are ignored);
  // errors are DeStringifyError and leave the flags unchanged.
  void FromString(const StringView& text);
  void FromString(const std::wstring& text) { FromString(StringView(text)); }

  // The bracketed list of the flags that `map` names, in the map's order:
  // "[true,false,null]". The map's texts are not used.
  std::wstring ToString(const BiMap<int, std::wstring>& map) const;
  // Clears all flags, then reads that list; see tri_flags.cpp.
  void FromString(const std::wstring& text, const BiMap<int, std::wstring>& map);

  bool operator==(const TriFlags& o) const noexcept { return word_ == o.word_; }
  bool operator!=(const TriFlags& o) const noexcept { return word_ != o.word_; }
  // Unsigned order of the words.
  bool operator<(const TriFlags& o) const noexcept { return word_ < o.word_; }

 private:
  uint64_t word_ = 0;
};

namespace detail {
// Throws unless `index` names one of the 32 flags.
VURI_EXPORT void CheckFlagIndex(long long index);
// The 32-character parse; `wrap` selects DeStringifyError (true) or plain
// vuri::Exception (false) for the errors.
VURI_EXPORT TriFlags ParseTriFlags(const StringView& text, bool wrap);
VURI_EXPORT TriFlags ParseTriFlags(const BinaryStringView& text, bool wrap);
VURI_EXPORT boost::logic::tribool ParseTribool(const StringView& text);
VURI_EXPORT boost::logic::tribool ParseTribool(const BinaryStringView& text);
}  // namespace detail

template <>
struct Stringify<TriFlags> {
  static void ToString(const Allocator<wchar_t>& a, const TriFlags& f) { a.Write(f.ToString()); }
  static void ToString(const Allocator<char>& a, const TriFlags& f) {
    const std::wstring text = f.ToString();
    const std::string bytes(text.begin(), text.end());
    a.Write(bytes);
  }
};

// Errors are plain vuri::Exception.
template <>
struct DeStringify<TriFlags> {
  static TriFlags FromString(const StringView& text) { return detail::ParseTriFlags(text, false); }
  static TriFlags FromString(const BinaryStringView& text) { return detail::ParseTriFlags(text, false); }
};

// Decided by the first character: 0/F/f false, 1/T/t true, N/n
// indeterminate; anything else (and the empty text) fails naming "Tribool".
template <>
struct DeStringify<boost::logic::tribool> {
  static boost::logic::tribool FromString(const StringView& text) { return detail::ParseTribool(text); }
  static boost::logic::tribool FromString(const BinaryStringView& text) { return detail::ParseTribool(text); }
};

// The 32 characters as ASCII; the input reads one whitespace-delimited word.
VURI_EXPORT std::ostream& operator<<(std::ostream& out, const TriFlags& flags);
VURI_EXPORT std::istream& operator>>(std::istream& in, TriFlags& flags);
VURI_EXPORT std::wistream& operator>>(std::wistream& in, TriFlags& flags);

}  // namespace vuri
