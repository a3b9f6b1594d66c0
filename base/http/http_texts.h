#pragma once

// The texts of Content-Disposition and cookie headers. Values that come
// from outside are made safe here: built headers never contain a line break
// or an unescaped quote, and a file name read from a header is a bare name
// (no folder part, never "." or ".."), ready to be joined to a folder.

#include <string>
#include <utility>
#include <vector>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// `disposition` ("attachment" or "inline") with the file name twice: as a
// quoted ASCII fallback (other characters as "_", quotes and backslashes
// escaped) and as UTF-8 in the extended form, for example
//   attachment; filename="a_.txt"; filename*=UTF-8''a%D0%B1.txt
// Control characters of the name are dropped.
VURI_EXPORT std::wstring ContentDispositionText(const StringView& disposition, const StringView& file_name);

// The file name of a Content-Disposition value: the extended form
// (filename*=UTF-8''...) when present and valid, else the plain one (quoted
// or token). The result is reduced to its last path component with control
// characters removed; "", "." and ".." give the empty text.
VURI_EXPORT std::wstring FileNameOfContentDisposition(const StringView& value);

// The cookies of a Cookie header ("a=1; b=2") as name and value pairs in
// order; blanks around each pair are dropped and quotes around a value
// removed. Pairs without "=" or with an empty name are skipped.
VURI_EXPORT std::vector<std::pair<std::wstring, std::wstring>> ParseCookies(const StringView& header);

struct CookieAttributes {
  std::wstring path = L"/";
  long long max_age = -1;  // -1: a session cookie (no Max-Age)
  bool http_only = true;
  bool secure = false;
};

// The value of a Set-Cookie header: "name=value; Path=/; Max-Age=n;
// Secure; HttpOnly". A name that is not an RFC 6265 token, or a value or
// path with a character outside the cookie octets (blanks, quotes, ",", ";",
// "\", controls, non-ASCII), throws vuri::Exception (code -1) "Недопустимое
// имя или значение cookie".
VURI_EXPORT std::wstring SetCookieText(const StringView& name, const StringView& value,
                                       const CookieAttributes& attributes = CookieAttributes());

}  // namespace vuri
