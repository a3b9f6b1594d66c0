#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

#include "base/export.h"

namespace vuri {

// MD5 digests (RFC 1321) of bytes, texts and streams, raw or as 32
// lower-case hexadecimal characters. Texts are digested as their UTF-8
// bytes; a character that UTF-8 cannot take throws EncodeException.

// Writes the raw 16-byte digest into `digest`.
VURI_EXPORT void md5(char (&digest)[16], const char* data, std::size_t size);
// Writes 32 hexadecimal characters and a terminating zero (33 bytes) at `out`.
VURI_EXPORT void md5(const char* data, std::size_t size, char* out);
VURI_EXPORT std::string md5(const std::string& bytes);
VURI_EXPORT std::string md5(const char* data, std::size_t size);
// Digest of everything left in the stream; the stream ends with its fail
// bit set.
VURI_EXPORT std::wstring md5(std::istream& in);
// Append the hexadecimal digest to `out` and return a view of it.
VURI_EXPORT std::wstring_view md5(std::wstring& out, std::wstring_view text);
VURI_EXPORT std::string_view md5(std::string& out, std::wstring_view text);
VURI_EXPORT std::wstring_view md5(std::wstring& out, std::string_view bytes);
VURI_EXPORT std::string_view md5(std::string& out, std::string_view bytes);

}  // namespace vuri
