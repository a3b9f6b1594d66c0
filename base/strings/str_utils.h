#pragma once

// Small text helpers shared by the library's parsers, HTTP functions and
// address checks: scanners, URL percent-coding, file URIs, backslash escapes,
// identifier and address checks, a date-time printer and the hexadecimal form
// of a character for escape sequences.

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace str_utils {

constexpr uint64_t npos = ~uint64_t{0};

// Scanners. Positions are indexes into the text; npos when nothing is found.
VURI_EXPORT bool IsWhiteSpace(wchar_t ch);
VURI_EXPORT uint64_t SkipWhiteSpaces(StringView text, uint64_t from);
VURI_EXPORT uint64_t SkipWhiteSpaces(const std::wstring& text, uint64_t from);
VURI_EXPORT bool IsStringWhitespace(StringView text);
VURI_EXPORT bool IsStringWhitespace(const std::wstring& text);
// Digits and '+', '-', '.', 'E', 'e'.
VURI_EXPORT bool IsDecimalNumber(wchar_t ch);
VURI_EXPORT uint64_t EndOfDecimalNumber(StringView text, uint64_t from);
VURI_EXPORT uint64_t EndOfDecimalNumber(const std::wstring& text, uint64_t from);
// The first unescaped '"' after from (scanning starts at from + 1).
VURI_EXPORT uint64_t FindClosingQuote(StringView text, uint64_t from);
VURI_EXPORT uint64_t FindClosingQuote(const std::wstring& text, uint64_t from);
// Reads ASCII digits from `from` (wrapping on overflow); count gets the number
// of digits. No digit: count 0 and the result 0xFFFFFFFF.
VURI_EXPORT uint32_t FastGetPositiveIntFormStr(StringView text, uint64_t from, uint64_t& count);
VURI_EXPORT uint32_t FastGetPositiveIntFormStr(const std::wstring& text, uint64_t from, uint64_t& count);
// True when word equals one of the n keywords; without caseSensitive only A-Z fold.
VURI_EXPORT bool IsKeyWord(StringView word, const wchar_t* const* keywords, size_t n, bool caseSensitive);
VURI_EXPORT bool IsKeyWord(const std::wstring& word, const wchar_t* const* keywords, size_t n, bool caseSensitive);

// Transformations.
// Resolves backslash sequences (\" \\ \/ \a \b \f \n \r \t \v \uXXXX); other
// sequences stay as they are and a trailing backslash is dropped. A \u running
// past the end throws vuri::Exception ("ArrayView::operator[]: Index out of range").
VURI_EXPORT std::wstring UnescapeSequence(StringView text);
VURI_EXPORT std::wstring UnescapeSequence(const std::wstring& text);
VURI_EXPORT std::wstring EscapeSequence(const std::wstring& text);
VURI_EXPORT std::string EscapeSequence(const std::string& text);
VURI_EXPORT std::wstring ReverseSlashesInStr(const std::wstring& text, bool toBackslash);
VURI_EXPORT std::wstring MakeURIPathFromStd(const std::wstring& path);
VURI_EXPORT std::wstring MakeStdPathFromURI(const std::wstring& uri);
// In place: behind the first "://" every run of slashes shrinks to one.
VURI_EXPORT void UrlRemoveDoubleSlashes(std::wstring& url);

// Percent-encoding: letters, digits and - . _ ~ are copied, every other byte
// becomes %XX (upper-case hex). The allocator forms write one piece at the
// allocator's start; the string forms replace the target's content.
VURI_EXPORT void UrlEncode(BinaryStringView in, const Allocator<char>& out);
VURI_EXPORT void UrlEncode(BinaryStringView in, const Allocator<wchar_t>& out);
VURI_EXPORT void UrlEncode(BinaryStringView in, std::string& out);
VURI_EXPORT void UrlEncode(BinaryStringView in, std::wstring& out);
VURI_EXPORT void UrlEncode(const std::string& in, std::string& out);
VURI_EXPORT void UrlEncode(const std::string& in, std::wstring& out);

// Percent-decoding: '+' is a space, %XX a byte, URL characters are copied;
// anything else, or a malformed '%', gives false (the target then holds no
// meaningful text). Wide input is taken by its low byte; a wide target gets
// one character per decoded byte.
VURI_EXPORT bool UrlDecode(BinaryStringView in, const Allocator<char>& out);
VURI_EXPORT bool UrlDecode(StringView in, const Allocator<char>& out);
VURI_EXPORT bool UrlDecode(BinaryStringView in, std::string& out);
VURI_EXPORT bool UrlDecode(StringView in, std::string& out);
VURI_EXPORT bool UrlDecode(BinaryStringView in, std::wstring& out);
VURI_EXPORT bool UrlDecode(StringView in, std::wstring& out);
VURI_EXPORT bool UrlDecode(const std::string& in, std::string& out);
VURI_EXPORT bool UrlDecode(const std::wstring& in, std::wstring& out);

// Appends "YYYY-MM-DD hh:mm:ss.uuuuuu"; special times are written by their
// Boost names ("not-a-date-time", "+infinity", "-infinity").
VURI_EXPORT void PushTimeInStrStream(std::wostringstream& stream, const boost::posix_time::ptime& time);

// Hexadecimal form of ch: 4 digits of its low 16 bits, or 8 digits of its
// UTF-16 surrogate pair for U+10000..U+10FFFF. Returns 4 or 8.
VURI_EXPORT int EncodeChar(wchar_t ch, wchar_t (&digits)[8]);
// Writes prefix, 4 digits, suffix (and again for the second half when count is
// 8) through out. An empty out throws std::bad_function_call.
VURI_EXPORT void WriteEncodedChar(const std::function<void(const wchar_t*, size_t)>& out, int count,
                                  const wchar_t (&digits)[8], StringView prefix, StringView suffix);

// Checks.
// A session identifier: 39 characters, hex groups of 8-8-4-16 joined by '-',
// the first two groups at most 0x7FFFFFFE.
VURI_EXPORT bool CheckSIDFormat(const wchar_t* text);
VURI_EXPORT bool CheckSIDFormat(const char* text);
// True when the text begins with a private or shared IPv4 prefix
// (10/8, 172.16/12, 192.168/16, 100.64/10).
VURI_EXPORT bool IsGreySubnetIp(StringView address);
VURI_EXPORT bool IsGreySubnetIp(const std::wstring& address);
// Lower-case the name in place, then match it whole against the site-name
// (event-name) expression.
VURI_EXPORT bool CheckAndFixSiteName(std::wstring& name);
VURI_EXPORT bool CheckAndFixEventName(std::wstring& name);

}  // namespace str_utils
}  // namespace vuri
