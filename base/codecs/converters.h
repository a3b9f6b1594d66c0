#pragma once

// Converters behind vuri::DecodeString and vuri::EncodeString. Internal to
// the library.

#include <cstddef>

#include "base/codecs/encoding.h"

namespace vuri {
namespace detail {

// Raises EncodeException for invalid input met by the library's own
// converters (UTF-8, UTF-16LE, ASCII).
[[noreturn]] void ThrowInvalidSequence();
// Raises the exception that matches the iconv error number `error`;
// `opening` tells whether it came from opening a descriptor.
[[noreturn]] void ThrowIconvError(int error, bool opening);

template <class Policy>
void DecodeUtf8(OutputWindow<wchar_t>& out, const char* data, std::size_t size,
                const Policy& policy);
template <class Policy>
void EncodeUtf8(OutputWindow<char>& out, const wchar_t* data, std::size_t size,
                const Policy& policy);
template <class Policy>
void DecodeUtf16LE(OutputWindow<wchar_t>& out, const char* data, std::size_t size,
                   const Policy& policy);
template <class Policy>
void EncodeUtf16LE(OutputWindow<char>& out, const wchar_t* data, std::size_t size,
                   const Policy& policy);
template <class Policy>
void DecodeAscii(OutputWindow<wchar_t>& out, const char* data, std::size_t size,
                 const Policy& policy);
template <class Policy>
void EncodeAscii(OutputWindow<char>& out, const wchar_t* data, std::size_t size,
                 const Policy& policy);

// Bytes at the end of `data` that begin a character without finishing it:
// the start of a UTF-8 sequence that the decoder's automaton has not yet
// refused; for UTF-16 an odd last byte and a high surrogate before it.
std::size_t Utf8UnfinishedTail(const char* data, std::size_t size);
std::size_t Utf16UnfinishedTail(const char* data, std::size_t size, bool big_endian);

// iconv conversions for the values 0, 1, 2, 5 and 7, through the calling
// thread's descriptor for the direction and encoding.
template <class Policy>
void IconvDecode(OutputWindow<wchar_t>& out, const char* data, std::size_t size,
                 Encoding::Type type, const Policy& policy);
template <class Policy>
void IconvEncode(OutputWindow<char>& out, const wchar_t* data, std::size_t size,
                 Encoding::Type type, const Policy& policy);

}  // namespace detail
}  // namespace vuri
