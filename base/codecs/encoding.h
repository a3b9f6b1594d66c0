#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/optional.hpp>

#include "base/codecs/codec_exceptions.h"
#include "base/codecs/output_window.h"
#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/string_view.h"

namespace vuri {

namespace Encoding {

// The 8-bit encodings that text crossing the library's edge may use.
enum Type : std::uint32_t {
  FileSystem = 0,  // the platform's file-system encoding (UTF-8 here)
  CP1251 = 1,
  CP866 = 2,
  UTF8 = 3,
  UTF16LE = 4,
  UTF16BE = 5,
  ASCII = 6,
  KOI8R = 7,
};

// Display name of an encoding; "неизвестная кодировка" for any other value.
// Never fails; the view refers to static storage.
VURI_EXPORT StringView Name(Type type) noexcept;

// Encoding for one of its accepted names, compared without regard to letter
// case; empty for any other name. No name gives FileSystem.
VURI_EXPORT boost::optional<Type> ByName(StringView name);
VURI_EXPORT boost::optional<Type> ByName(const std::wstring& name);

}  // namespace Encoding

// Error policy: invalid input throws EncodeException.
struct ExceptionThrowPolicy {};

namespace detail {

// Error policy: invalid input produces `replacement` and conversion goes on.
template <class CharT>
struct BaseReplacePolicy {
  CharT replacement;
};

// Window-level conversions. They open `out` with their estimate, write the
// converted text and close it at the end of what they produced; an empty
// input leaves `out` unopened. Instances exist for every encoding value 0..7
// and both policies.
template <Encoding::Type T, class Policy>
VURI_EXPORT void Decode(OutputWindow<wchar_t>& out, const char* data, std::size_t size,
                        const Policy& policy);
template <Encoding::Type T, class Policy>
VURI_EXPORT void Encode(OutputWindow<char>& out, const wchar_t* data, std::size_t size,
                        const Policy& policy);

// Run-time forms: dispatch on `type`; UnsupportedEncodingException for a
// value outside 0..7.
template <class Policy>
VURI_EXPORT void Decode(OutputWindow<wchar_t>& out, const char* data, std::size_t size,
                        Encoding::Type type, const Policy& policy);
template <class Policy>
VURI_EXPORT void Encode(OutputWindow<char>& out, const wchar_t* data, std::size_t size,
                        Encoding::Type type, const Policy& policy);

// Raises UnsupportedEncodingException for `type`.
[[noreturn]] VURI_EXPORT void ThrowUnsupportedEncoding(Encoding::Type type);

}  // namespace detail

// Decodes `size` bytes in encoding T into wide text written to the
// allocator from its start position on; returns a view of exactly the
// characters produced. An empty input leaves the allocator as it was.
template <Encoding::Type T, class Policy>
StringView DecodeString(const Allocator<wchar_t>& out, const char* data, std::size_t size,
                        const Policy& policy) {
  detail::AllocatorWindow<wchar_t> window(out);
  detail::Decode<T>(window, data, size, policy);
  return window.Produced();
}

// Encodes `size` wide characters into encoding T written to the allocator
// from its start position on; returns a view of exactly the bytes produced.
template <Encoding::Type T, class Policy>
BinaryStringView EncodeString(const Allocator<char>& out, const wchar_t* data, std::size_t size,
                              const Policy& policy) {
  detail::AllocatorWindow<char> window(out);
  detail::Encode<T>(window, data, size, policy);
  return window.Produced();
}

// Run-time forms of the two conversions above.
template <class Policy>
StringView DecodeString(const Allocator<wchar_t>& out, const char* data, std::size_t size,
                        Encoding::Type type, const Policy& policy) {
  detail::AllocatorWindow<wchar_t> window(out);
  detail::Decode(window, data, size, type, policy);
  return window.Produced();
}

template <class Policy>
BinaryStringView EncodeString(const Allocator<char>& out, const wchar_t* data, std::size_t size,
                              Encoding::Type type, const Policy& policy) {
  detail::AllocatorWindow<char> window(out);
  detail::Encode(window, data, size, type, policy);
  return window.Produced();
}

// The number of bytes at the end of `data` that begin a character of
// `type` without finishing it: at most 3, 0 for the single-byte encodings
// (the start of a UTF-8 sequence the decoder has not refused yet; in UTF-16
// a high surrogate and an odd last byte). A reader that decodes a byte
// stream block by block holds them back for the next block, so that a
// character split between two blocks decodes whole; at the end of the
// stream they are decoded with the rest, and refused as the policy says.
// UnsupportedEncodingException for a value outside 0..7.
VURI_EXPORT std::size_t UnfinishedTailLength(Encoding::Type type, const char* data,
                                             std::size_t size);

// Decodes `text`, replacing invalid input by ".".
inline std::wstring DecodeString(const std::string& text, Encoding::Type type) {
  std::wstring result;
  StlContainerAllocator<std::wstring> out(result);
  DecodeString(out, text.data(), text.size(), type, detail::BaseReplacePolicy<wchar_t>{L'.'});
  return result;
}

// Encodes `text`, replacing characters that cannot be encoded by a space.
inline std::string EncodeString(const std::wstring& text, Encoding::Type type) {
  std::string result;
  StlContainerAllocator<std::string> out(result);
  EncodeString(out, text.data(), text.size(), type, detail::BaseReplacePolicy<char>{' '});
  return result;
}

// Bytes up to the terminator: below 0x80 the same code point, from 0x80 up
// U+FFFD.
VURI_EXPORT std::wstring DecodeFromASCII(const char* text);

// Decodes the what() text of an exception as UTF-8, replacing invalid input
// by U+FFFD.
VURI_EXPORT StringView DecodeExceptionMessage(const Allocator<wchar_t>& out, BinaryStringView text);
VURI_EXPORT std::wstring DecodeExceptionMessage(BinaryStringView text);
// The same; any failure gives an empty optional.
VURI_EXPORT boost::optional<std::wstring> TryDecodeExceptionMessage(BinaryStringView text) noexcept;

}  // namespace vuri
