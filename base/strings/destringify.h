#pragma once

// vuri::DeStringify<T>: the one way text becomes a value. Each specialisation
// has static FromString members taking a wide or a byte view and returning
// the value; a text that is not a valid form of the type throws
// vuri::DeStringifyError. Parsing is strict: nothing is skipped and the whole
// text must be consumed (the pointer form excepted). Numbers are read in the
// "C" locale whatever the process locale.

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "base/codecs/exception.h"
#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// The error of every failing DeStringify<T>::FromString.
VURI_DECLARE_EXCEPTION(DeStringifyError, Exception);

template <class T, class Enable = void>
struct DeStringify {};

namespace detail {

// Throws DeStringifyError (code -1) with the message
//   Строка "<text>" не может быть преобразована в <type name>
// Bytes from 0x80 up show as U+FFFD.
[[noreturn]] VURI_EXPORT void ThrowDeStringifyError(StringView text, StringView type_name);
[[noreturn]] VURI_EXPORT void ThrowDeStringifyError(BinaryStringView text, StringView type_name);

VURI_EXPORT bool ParseBool(StringView text);
VURI_EXPORT bool ParseBool(BinaryStringView text);
VURI_EXPORT void* ParsePointer(StringView text);
VURI_EXPORT void* ParsePointer(BinaryStringView text);
VURI_EXPORT int64_t ParseInt64(StringView text);
VURI_EXPORT int64_t ParseInt64(BinaryStringView text);
VURI_EXPORT uint64_t ParseUInt64(StringView text);
VURI_EXPORT uint64_t ParseUInt64(BinaryStringView text);
VURI_EXPORT float ParseFloat(StringView text);
VURI_EXPORT float ParseFloat(BinaryStringView text);
VURI_EXPORT double ParseDouble(StringView text);
VURI_EXPORT double ParseDouble(BinaryStringView text);

// Hexadecimal digits with an optional "0x"/"0X" prefix into 32 bits; leading
// zeros are free. A text that is empty, holds another character or needs
// more than 32 bits throws DeStringifyError.
VURI_EXPORT uint32_t HexToUInt32(StringView text);

// Throws DeStringifyError "Выход за пределы допустимых значений!" (code -1,
// no user message): a number that does not fit the narrower target type.
[[noreturn]] VURI_EXPORT void ThrowValueOutOfRange();

// Runs `parse`; a DeStringifyError and exceptions outside the family pass
// unchanged, any other vuri::Exception becomes a DeStringifyError with the
// same code, message and user message.
template <class F>
auto RethrowAsDeStringifyError(F&& parse) -> decltype(parse()) {
  try {
    return parse();
  } catch (const DeStringifyError&) {
    throw;
  } catch (const Exception& e) {
    throw DeStringifyError(e.ErrorCode(), e.ErrorMessage(), e.ErrorUserMessage());
  }
}

template <class T>
struct IsParsedInteger
    : std::integral_constant<bool, std::is_integral<T>::value && !std::is_same<T, bool>::value &&
                                       !std::is_same<T, char>::value && !std::is_same<T, wchar_t>::value &&
                                       !std::is_same<T, char16_t>::value && !std::is_same<T, char32_t>::value> {};

// The value of `text` as T; every failure reaches the caller as a
// DeStringifyError.
template <class T>
T DeStringifyOrThrow(const StringView& text) {
  return RethrowAsDeStringifyError([&] { return DeStringify<T>::FromString(text); });
}
template <class T>
T DeStringifyOrThrow(const BinaryStringView& text) {
  return RethrowAsDeStringifyError([&] { return DeStringify<T>::FromString(text); });
}
template <class T>
T DeStringifyOrThrow(const std::wstring& text) {
  return DeStringifyOrThrow<T>(StringView(text));
}

}  // namespace detail

// "0", "F", "f" give false; "1", "T", "t" give true; only the first
// character is looked at; the empty text is refused.
template <>
struct DeStringify<bool> {
  static bool FromString(const StringView& text) { return detail::ParseBool(text); }
  static bool FromString(const BinaryStringView& text) { return detail::ParseBool(text); }
};

// At most 18 characters in the form "%p" prints (with or without "0x").
template <>
struct DeStringify<void*> {
  static void* FromString(const StringView& text) { return detail::ParsePointer(text); }
  static void* FromString(const BinaryStringView& text) { return detail::ParsePointer(text); }
};

// An optional sign and decimal digits, nothing else, within the type's
// range. 64-bit types refuse with the common error ("Int64", "UInt64"; an
// unsigned text may start with "-" only when its value is 0); narrower types
// refuse a value outside their range with "Выход за пределы допустимых
// значений!", as a DeStringifyError.
template <class T>
struct DeStringify<T, std::enable_if_t<detail::IsParsedInteger<T>::value>> {
  static T FromString(const StringView& text) { return Parse(text); }
  static T FromString(const BinaryStringView& text) { return Parse(text); }

 private:
  template <class View>
  static T Parse(const View& text) {
    if constexpr (std::is_signed<T>::value) {
      const int64_t v = detail::ParseInt64(text);
      if constexpr (sizeof(T) < sizeof(int64_t)) {
        if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
          detail::ThrowValueOutOfRange();
        }
      }
      return static_cast<T>(v);
    } else {
      const uint64_t v = detail::ParseUInt64(text);
      if constexpr (sizeof(T) < sizeof(uint64_t)) {
        if (v > std::numeric_limits<T>::max()) {
          detail::ThrowValueOutOfRange();
        }
      }
      return static_cast<T>(v);
    }
  }
};

// A decimal number with optional fraction and exponent, or "inf",
// "infinity", "nan", "nan(...)" in any case after an optional sign.
template <>
struct DeStringify<float> {
  static float FromString(const StringView& text) { return detail::ParseFloat(text); }
  static float FromString(const BinaryStringView& text) { return detail::ParseFloat(text); }
};
template <>
struct DeStringify<double> {
  static double FromString(const StringView& text) { return detail::ParseDouble(text); }
  static double FromString(const BinaryStringView& text) { return detail::ParseDouble(text); }
};

// A copy of the text.
template <>
struct DeStringify<std::wstring> {
  static std::wstring FromString(const StringView& text) { return text.to_string(); }
};
template <>
struct DeStringify<std::string> {
  static std::string FromString(const BinaryStringView& text) { return text.to_string(); }
};

}  // namespace vuri
