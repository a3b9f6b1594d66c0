#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/string_view.h"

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
// Write the 32 hexadecimal characters to the allocator from its start
// position on and return a view of them.
VURI_EXPORT StringView md5(const Allocator<wchar_t>& out, StringView text);
VURI_EXPORT BinaryStringView md5(const Allocator<char>& out, StringView text);
VURI_EXPORT StringView md5(const Allocator<wchar_t>& out, BinaryStringView bytes);
VURI_EXPORT BinaryStringView md5(const Allocator<char>& out, BinaryStringView bytes);

}  // namespace vuri
