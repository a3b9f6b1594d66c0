#pragma once

// vuri::Stringify<T>: the one way a value becomes text. Every specialisation
// has static ToString functions that write the value's text through an
// output allocator (allocator.h), one per character type it supports:
//   ToString(const Allocator<wchar_t>&, value)   wide text
//   ToString(const Allocator<char>&, value)      8-bit text
// The text is the window content between the allocator's start and end.
// Numbers are written in the "C" locale whatever the process locale.
//
// Decorators in vuri::detail ask for a particular rendering (escaped, case
// mapped, padded decimal, hexadecimal). They borrow what they point to and
// must not outlive it; build them with the small functions below.

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>

#include "base/codecs/exception.h"
#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/char_class.h"
#include "base/strings/string_view.h"

namespace boost {
namespace posix_time {
class ptime;
}  // namespace posix_time
namespace logic {
class tribool;
}  // namespace logic
}  // namespace boost

namespace vuri {

// The primary template has no members; specialisations may be selected by a
// condition on T through the second parameter.
template <class T, class Enable = void>
struct Stringify {};

namespace detail {

// Writers shared by the specialisations; each writes one piece.
VURI_EXPORT void WriteDecimal(const Allocator<char>& a, uint64_t magnitude, bool negative);
VURI_EXPORT void WriteDecimal(const Allocator<wchar_t>& a, uint64_t magnitude, bool negative);
// "%.<precision>g" in the "C" locale.
VURI_EXPORT void WriteFloating(const Allocator<char>& a, double value, int precision);
VURI_EXPORT void WriteFloating(const Allocator<wchar_t>& a, double value, int precision);
// "0x" and upper-case hexadecimal digits without leading zeros.
VURI_EXPORT void WritePointer(const Allocator<char>& a, const void* p);
VURI_EXPORT void WritePointer(const Allocator<wchar_t>& a, const void* p);
// The bytes of a UTF-8 text as wide text, malformed bytes as U+FFFD.
VURI_EXPORT void WriteDecodedUtf8(const Allocator<wchar_t>& a, BinaryStringView bytes);

template <class T>
struct IsDecimalInteger
    : std::integral_constant<bool, std::is_integral<T>::value && !std::is_same<T, bool>::value &&
                                       !std::is_same<T, char>::value && !std::is_same<T, wchar_t>::value &&
                                       !std::is_same<T, char16_t>::value && !std::is_same<T, char32_t>::value> {};

template <class T>
uint64_t Magnitude(T value) {
  if constexpr (std::is_signed<T>::value) {
    return value < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(value))
                     : static_cast<uint64_t>(value);
  } else {
    return static_cast<uint64_t>(value);
  }
}

// Escape modes of EscapedT.
enum class EscapeMode : uint8_t { Backslash = 0, Json = 1, SingleQuote = 2 };

// Modes 0 and 1: double quote, backslash and every character below U+0020
// as a signed value (so 8-bit text also selects bytes 0x80..0xFF).
inline bool NeedsBackslashEscape(char c) { return c == '"' || c == '\\' || c < 0x20; }
inline bool NeedsBackslashEscape(wchar_t c) { return c == L'"' || c == L'\\' || c < 0x20; }
// Mode 2: the apostrophe.
inline bool NeedsQuoteEscape(char c) { return c == '\''; }
inline bool NeedsQuoteEscape(wchar_t c) { return c == L'\''; }

template <class CharT>
struct EscapedT {
  const CharT* data;
  uint64_t size;
  EscapeMode mode;
};

template <class CharT>
struct LowercasedT {
  const CharT* data;
  uint64_t size;
};

template <class CharT>
struct UppercasedT {
  const CharT* data;
  uint64_t size;
};

// A decimal number padded with `fill` to at least `width` characters; the
// minus sign takes the first padding position.
template <class CharT>
struct PaddedT {
  bool negative;
  uint64_t magnitude;
  CharT fill;
  uint64_t width;
};

// Lower-case hexadecimal digits padded with "0" to at least `width` digits.
struct HexifiedT {
  uint64_t value;
  uint64_t width;
};

VURI_EXPORT void WriteEscaped(const Allocator<char>& a, const EscapedT<char>& v);
VURI_EXPORT void WriteEscaped(const Allocator<wchar_t>& a, const EscapedT<wchar_t>& v);
VURI_EXPORT void WritePadded(const Allocator<char>& a, const PaddedT<char>& v);
VURI_EXPORT void WritePadded(const Allocator<wchar_t>& a, const PaddedT<wchar_t>& v);
VURI_EXPORT void WriteHexified(const Allocator<char>& a, const HexifiedT& v);
VURI_EXPORT void WriteHexified(const Allocator<wchar_t>& a, const HexifiedT& v);

}  // namespace detail

// Construction of the decorators.
template <class CharT>
detail::EscapedT<CharT> Escaped(detail::BasicStringView<CharT> text,
                                detail::EscapeMode mode = detail::EscapeMode::Backslash) {
  return {text.data(), text.size(), mode};
}
inline detail::EscapedT<wchar_t> Escaped(const wchar_t* text,
                                         detail::EscapeMode mode = detail::EscapeMode::Backslash) {
  return Escaped(StringView(text), mode);
}
template <class CharT>
detail::LowercasedT<CharT> Lowercased(detail::BasicStringView<CharT> text) {
  return {text.data(), text.size()};
}
template <class CharT>
detail::UppercasedT<CharT> Uppercased(detail::BasicStringView<CharT> text) {
  return {text.data(), text.size()};
}
template <class CharT = wchar_t, class T>
detail::PaddedT<CharT> Padded(T value, uint64_t width, CharT fill = CharT('0')) {
  static_assert(detail::IsDecimalInteger<T>::value, "Padded takes an integer");
  bool negative = false;
  if constexpr (std::is_signed<T>::value) negative = value < 0;
  return {negative, detail::Magnitude(value), fill, width};
}
inline detail::HexifiedT Hexified(uint64_t value, uint64_t width = 0) { return {value, width}; }

// Integers of every width in decimal; an unsigned char is a number.
template <class T>
struct Stringify<T, std::enable_if_t<detail::IsDecimalInteger<T>::value>> {
  static void ToString(const Allocator<wchar_t>& a, T value) {
    detail::WriteDecimal(a, detail::Magnitude(value), std::is_signed<T>::value && value < T(0));
  }
  static void ToString(const Allocator<char>& a, T value) {
    detail::WriteDecimal(a, detail::Magnitude(value), std::is_signed<T>::value && value < T(0));
  }
};

// "%.7g" of the value promoted to double.
template <>
struct Stringify<float> {
  static void ToString(const Allocator<wchar_t>& a, float value) { detail::WriteFloating(a, value, 7); }
  static void ToString(const Allocator<char>& a, float value) { detail::WriteFloating(a, value, 7); }
};

// "%.15g".
template <>
struct Stringify<double> {
  static void ToString(const Allocator<wchar_t>& a, double value) { detail::WriteFloating(a, value, 15); }
  static void ToString(const Allocator<char>& a, double value) { detail::WriteFloating(a, value, 15); }
};

// "true" or "false".
template <>
struct Stringify<bool> {
  static void ToString(const Allocator<wchar_t>& a, bool value) {
    value ? a.Write(L"true", 4) : a.Write(L"false", 5);
  }
  static void ToString(const Allocator<char>& a, bool value) { value ? a.Write("true", 4) : a.Write("false", 5); }
};

// The character itself.
template <>
struct Stringify<wchar_t> {
  static void ToString(const Allocator<wchar_t>& a, wchar_t value) { a.Write(&value, 1); }
};

template <>
struct Stringify<void*> {
  static void ToString(const Allocator<wchar_t>& a, const void* p) { detail::WritePointer(a, p); }
  static void ToString(const Allocator<char>& a, const void* p) { detail::WritePointer(a, p); }
};
template <>
struct Stringify<const void*> : Stringify<void*> {};

template <>
struct Stringify<StringView> {
  static void ToString(const Allocator<wchar_t>& a, StringView v) { a.Write(v.data(), v.size()); }
};
template <>
struct Stringify<BinaryStringView> {
  static void ToString(const Allocator<char>& a, BinaryStringView v) { a.Write(v.data(), v.size()); }
};
template <>
struct Stringify<std::wstring> {
  static void ToString(const Allocator<wchar_t>& a, const std::wstring& v) { a.Write(v.data(), v.size()); }
};
template <>
struct Stringify<std::string> {
  static void ToString(const Allocator<char>& a, const std::string& v) { a.Write(v.data(), v.size()); }
};
template <>
struct Stringify<const wchar_t*> {
  static void ToString(const Allocator<wchar_t>& a, const wchar_t* v) { Stringify<StringView>::ToString(a, v); }
};
template <>
struct Stringify<wchar_t*> : Stringify<const wchar_t*> {};
template <>
struct Stringify<const char*> {
  static void ToString(const Allocator<char>& a, const char* v) { Stringify<BinaryStringView>::ToString(a, v); }
};
template <>
struct Stringify<char*> : Stringify<const char*> {};

// The developer message of the library's exceptions.
template <class T>
struct Stringify<T, std::enable_if_t<std::is_base_of<Exception, T>::value>> {
  static void ToString(const Allocator<wchar_t>& a, const Exception& e) {
    a.Write(e.ErrorMessage().data(), e.ErrorMessage().size());
  }
};

// what() of other standard exceptions, decoded from UTF-8.
template <class T>
struct Stringify<T, std::enable_if_t<std::is_base_of<std::exception, T>::value &&
                                     !std::is_base_of<Exception, T>::value>> {
  static void ToString(const Allocator<wchar_t>& a, const std::exception& e) {
    detail::WriteDecodedUtf8(a, BinaryStringView(e.what()));
  }
};

// boost.date_time's simple string form ("2002-Jan-01 10:00:01.123456",
// "not-a-date-time", "+infinity", "-infinity").
template <>
struct VURI_EXPORT Stringify<boost::posix_time::ptime> {
  template <class CharT>
  static void ToString(const Allocator<CharT>& a, const boost::posix_time::ptime& value);
};
extern template VURI_EXPORT void Stringify<boost::posix_time::ptime>::ToString<char>(
    const Allocator<char>&, const boost::posix_time::ptime&);
extern template VURI_EXPORT void Stringify<boost::posix_time::ptime>::ToString<wchar_t>(
    const Allocator<wchar_t>&, const boost::posix_time::ptime&);

// "true", "false" or "null" (indeterminate).
template <>
struct VURI_EXPORT Stringify<boost::logic::tribool> {
  static void ToString(const Allocator<wchar_t>& a, const boost::logic::tribool& value);
  static void ToString(const Allocator<char>& a, const boost::logic::tribool& value);
};

template <class CharT>
struct Stringify<detail::EscapedT<CharT>> {
  static void ToString(const Allocator<CharT>& a, const detail::EscapedT<CharT>& v) { detail::WriteEscaped(a, v); }
};

template <class CharT>
struct Stringify<detail::LowercasedT<CharT>> {
  static void ToString(const Allocator<CharT>& a, const detail::LowercasedT<CharT>& v) {
    CharT* p = a.Allocate(v.size);
    if (v.size != 0) to_lower(p, v.data, v.size);
  }
};

template <class CharT>
struct Stringify<detail::UppercasedT<CharT>> {
  static void ToString(const Allocator<CharT>& a, const detail::UppercasedT<CharT>& v) {
    CharT* p = a.Allocate(v.size);
    if (v.size != 0) to_upper(p, v.data, v.size);
  }
};

template <class CharT>
struct Stringify<detail::PaddedT<CharT>> {
  static void ToString(const Allocator<CharT>& a, const detail::PaddedT<CharT>& v) { detail::WritePadded(a, v); }
};

template <>
struct Stringify<detail::HexifiedT> {
  static void ToString(const Allocator<wchar_t>& a, const detail::HexifiedT& v) { detail::WriteHexified(a, v); }
  static void ToString(const Allocator<char>& a, const detail::HexifiedT& v) { detail::WriteHexified(a, v); }
};

// Appends the text of `value` to the end of `target` (a standard string, a
// byte vector or an inline string) and returns the target.
template <class C, class T>
C& Append(C& target, const T& value) {
  using CharT = typename StlContainerAllocator<C>::CharT;
  return AppendWith(target, [&value](const Allocator<CharT>& a) { Stringify<T>::ToString(a, value); });
}
template <class C, class CharT>
C& Append(C& target, const CharT* text) {
  return Append(target, detail::BasicStringView<CharT>(text));
}

// The text of `value` as a new wide (or 8-bit) string.
template <class T>
std::wstring ToWString(const T& value) {
  std::wstring out;
  Append(out, value);
  return out;
}
template <class T>
std::string ToBinaryString(const T& value) {
  std::string out;
  Append(out, value);
  return out;
}

}  // namespace vuri
