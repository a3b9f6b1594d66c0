#pragma once

// Character classes, case mapping and case-insensitive comparison that behave
// the same whatever C locale the host process runs under. ASCII characters
// follow fixed ASCII rules; other wide characters are judged through the
// library's character locale (ru_RU.UTF-8, or C.UTF-8 where that is missing),
// created once when the library is loaded. Bytes 0x80..0xFF belong to no
// class and map to themselves. All functions may be called from any thread.

#include <locale>
#include <string>

#include <locale.h>
#include <strings.h>
#include <wchar.h>

#include "base/export.h"

namespace vuri {

namespace detail {
template <class CharT>
class BasicStringView;
}  // namespace detail
using StringView = detail::BasicStringView<wchar_t>;

// Classes. `is_space` judges non-ASCII wide characters by the calling
// thread's current C locale; the others use the library's character locale.
VURI_EXPORT bool is_space(char c);
VURI_EXPORT bool is_space(wchar_t c);
VURI_EXPORT bool is_digit(char c);
VURI_EXPORT bool is_digit(wchar_t c);
VURI_EXPORT bool is_alpha(char c);
VURI_EXPORT bool is_alpha(wchar_t c);
VURI_EXPORT bool is_upper(char c);
VURI_EXPORT bool is_upper(wchar_t c);

// One-to-one case mapping; characters without a partner come back unchanged.
VURI_EXPORT char to_upper(char c);
VURI_EXPORT wchar_t to_upper(wchar_t c);
VURI_EXPORT char to_lower(char c);
VURI_EXPORT wchar_t to_lower(wchar_t c);

// In place over `count` characters.
VURI_EXPORT void to_upper(char* s, unsigned long count);
VURI_EXPORT void to_upper(wchar_t* s, unsigned long count);
VURI_EXPORT void to_lower(char* s, unsigned long count);
VURI_EXPORT void to_lower(wchar_t* s, unsigned long count);

// Copying forms: destination first; it must have room for `count` characters.
VURI_EXPORT void to_upper(char* dst, const char* src, unsigned long count);
VURI_EXPORT void to_upper(wchar_t* dst, const wchar_t* src, unsigned long count);
VURI_EXPORT void to_lower(char* dst, const char* src, unsigned long count);
VURI_EXPORT void to_lower(wchar_t* dst, const wchar_t* src, unsigned long count);

// Whole-string conversions of wide text.
VURI_EXPORT void ToLower(std::wstring& s);
VURI_EXPORT void ToUpper(std::wstring& s);
VURI_EXPORT std::wstring ToLowerCopy(std::wstring s);
VURI_EXPORT std::wstring ToUpperCopy(std::wstring s);
VURI_EXPORT std::wstring ToLower(StringView s);
VURI_EXPORT std::wstring ToUpper(StringView s);

// Case-insensitive comparison of NUL-terminated texts under the library's
// character locale: negative, zero or positive (not limited to -1 and 1).
VURI_EXPORT int icompare(const wchar_t* a, const wchar_t* b);
VURI_EXPORT int icompare(const char* a, const char* b);
// The same, looking at no more than `count` characters.
VURI_EXPORT int icompare(const wchar_t* a, const wchar_t* b, unsigned long count);
VURI_EXPORT int icompare(const char* a, const char* b, unsigned long count);
// Texts with lengths (no terminator needed): the common prefix decides with
// -1 or 1 (a NUL inside it ends the comparison), then the longer text is the
// larger one.
VURI_EXPORT int icompare(const wchar_t* a, unsigned long len_a, const wchar_t* b, unsigned long len_b);
VURI_EXPORT int icompare(const char* a, unsigned long len_a, const char* b, unsigned long len_b);

// The library's character locale (never null, lives until the process ends).
VURI_EXPORT locale_t CharacterLocale();

namespace detail {
// Opens `preferred` for all categories, falling back to C.UTF-8 (which still
// maps the case of Cyrillic letters) and then to "C". A fallback is described
// in `notice`; the library reports it once when it loads.
VURI_EXPORT locale_t OpenCharacterLocale(const char* preferred, std::string* notice);
}  // namespace detail

// Switches the calling thread's C locale for the lifetime of the object.
// A null name or "C" gives the "C" locale. Throws vuri::Exception with
// "newlocale failed: " and the system error text when the locale cannot be
// made; the thread's locale is then left unchanged. Nested changers must be
// destroyed in reverse order.
class VURI_EXPORT LocaleChanger {
 public:
  explicit LocaleChanger(const char* name);
  explicit LocaleChanger(const std::locale& locale);
  ~LocaleChanger();

  LocaleChanger(const LocaleChanger&) = delete;
  LocaleChanger& operator=(const LocaleChanger&) = delete;

 private:
  void Change(const char* name);

  locale_t previous_ = nullptr;
  locale_t created_ = nullptr;
};

// The shared std::locale for "ru_RU.UTF-8", built on first use. When the
// standard library cannot build it, its exception reaches the caller and the
// next call tries again.
VURI_EXPORT const std::locale& RussianLocale();

}  // namespace vuri

// Case-insensitive comparisons under the calling thread's current C locale.
inline int stricmp(const char* a, const char* b) { return ::strcasecmp(a, b); }
inline int wcsicmp(const wchar_t* a, const wchar_t* b) { return ::wcscasecmp(a, b); }
inline int strnicmp(const char* a, const char* b, unsigned long count) {
  return ::strncasecmp(a, b, count);
}
inline int wcsnicmp(const wchar_t* a, const wchar_t* b, unsigned long count) {
  return ::wcsncasecmp(a, b, count);
}
