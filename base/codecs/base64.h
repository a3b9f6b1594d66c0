#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include "base/strings/string_view.h"

#include <boost/optional.hpp>

#include "base/codecs/codec_exceptions.h"
#include "base/codecs/encoding.h"
#include "base/export.h"

namespace vuri {

// Base64 with the standard alphabet ("+", "/") and "=" padding. Encoded text
// may be broken into lines of 72 characters with a line feed.

// Number of characters that the encoding of `size` bytes takes.
VURI_EXPORT std::size_t BinToBase64RequiredLength(std::size_t size, bool lineBreaks);

// Encodes `size` bytes at `data` into `out`, which must hold
// BinToBase64RequiredLength(size, lineBreaks) characters; writes no
// terminator and returns the number of characters written. A null pointer
// with a non-empty input throws Base64Exception.
VURI_EXPORT std::size_t BinToBase64(wchar_t* out, const char* data, std::size_t size,
                                    bool lineBreaks);
VURI_EXPORT std::size_t BinToBase64(char* out, const char* data, std::size_t size,
                                    bool lineBreaks);

// Encodes bytes into new Base64 text.
VURI_EXPORT std::wstring StrToBase64(BinaryStringView bytes, bool lineBreaks);
VURI_EXPORT std::wstring StrToBase64(const std::string& bytes, bool lineBreaks);
// Encodes text in `encoding` (unencodable characters become "?") and then
// the bytes into Base64 text.
VURI_EXPORT std::wstring StrToBase64(StringView text, Encoding::Type encoding,
                                     bool lineBreaks);
VURI_EXPORT std::wstring StrToBase64(const std::wstring& text, Encoding::Type encoding,
                                     bool lineBreaks);

// Decodes Base64 text into `out`, which must hold three quarters of the
// input length (bytes past the decoded ones, within that, may be
// overwritten); returns the number of bytes decoded. White space is
// skipped; bad text throws Base64Exception.
VURI_EXPORT std::size_t Base64ToBin(char* out, const wchar_t* text);
VURI_EXPORT std::size_t Base64ToBin(char* out, const wchar_t* text, std::size_t size);
// The same into a byte stream; a stream that fails to take a byte throws
// Base64Exception.
VURI_EXPORT std::size_t Base64ToBin(std::ostream& out, const wchar_t* text);
VURI_EXPORT std::size_t Base64ToBin(std::ostream& out, const wchar_t* text, std::size_t size);

// Decodes Base64 text into new bytes; text that decodes to no byte (white
// space only) throws.
VURI_EXPORT std::string Base64ToStr(StringView text);
VURI_EXPORT std::string Base64ToStr(const std::wstring& text);
// The same, with the bytes decoded as text in `encoding` (invalid sequences
// become U+FFFD).
VURI_EXPORT std::wstring Base64ToStr(StringView text, Encoding::Type encoding);
VURI_EXPORT std::wstring Base64ToStr(const std::wstring& text, Encoding::Type encoding);

// Forms of Base64ToStr that give an empty optional for bad text, for text of
// white space only and for an unsupported encoding.
VURI_EXPORT boost::optional<std::string> TryBase64ToStr(StringView text) noexcept;
VURI_EXPORT boost::optional<std::string> TryBase64ToStr(const std::wstring& text) noexcept;
VURI_EXPORT boost::optional<std::wstring> TryBase64ToStr(StringView text,
                                                         Encoding::Type encoding) noexcept;
VURI_EXPORT boost::optional<std::wstring> TryBase64ToStr(const std::wstring& text,
                                                         Encoding::Type encoding) noexcept;

// Whether the text would decode; an empty text is valid, a null pointer not.
VURI_EXPORT bool IsBase64Valid(const wchar_t* text, std::size_t size) noexcept;

}  // namespace vuri
