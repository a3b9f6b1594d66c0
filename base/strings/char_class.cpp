#include "base/strings/char_class.h"

#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <string>

#include "base/codecs/throw_helpers.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace {

// A fallback is not printed here: the logger writes it to the error log the
// first time it is used (base/library.cpp).
locale_t CreateCharacterLocale() { return detail::OpenCharacterLocale("ru_RU.UTF-8", nullptr); }

// Created during static initialisation so that it exists before client code
// runs; the accessor also covers callers from other static initialisers.
[[maybe_unused]] const locale_t kLoadTimeLocale = CharacterLocale();

inline bool IsAscii(wchar_t c) { return static_cast<uint32_t>(c) < 128; }
inline bool IsAscii(char c) { return static_cast<unsigned char>(c) < 128; }

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

template <class CharT>
int CompareWithLengths(const CharT* a, unsigned long len_a, const CharT* b, unsigned long len_b) {
  const unsigned long common = len_a < len_b ? len_a : len_b;
  for (unsigned long i = 0; i < common; ++i) {
    using U = std::make_unsigned_t<CharT>;
    const U ca = static_cast<U>(to_lower(a[i]));
    const U cb = static_cast<U>(to_lower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  if (len_a == len_b) return 0;
  return len_a > len_b ? 1 : -1;
}

}  // namespace

namespace detail {

locale_t OpenCharacterLocale(const char* preferred, std::string* notice) {
  locale_t loc = ::newlocale(LC_ALL_MASK, preferred, nullptr);
  if (loc != nullptr) return loc;
  loc = ::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
  if (loc != nullptr) {
    if (notice) *notice = std::string("locale ") + preferred + " is not available, using C.UTF-8";
    return loc;
  }
  if (notice) {
    *notice = std::string("locales ") + preferred + " and C.UTF-8 are not available, non-ASCII text is not classified";
  }
  return ::newlocale(LC_ALL_MASK, "C", nullptr);
}

}  // namespace detail

locale_t CharacterLocale() {
  static const locale_t loc = CreateCharacterLocale();
  return loc;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_space(wchar_t c) {
  if (IsAscii(c)) return c == L' ' || (c >= L'\t' && c <= L'\r');
  return std::iswspace(static_cast<wint_t>(c)) != 0;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_digit(wchar_t c) {
  if (IsAscii(c)) return c >= L'0' && c <= L'9';
  return ::iswdigit_l(static_cast<wint_t>(c), CharacterLocale()) != 0;
}
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alpha(wchar_t c) {
  if (IsAscii(c)) return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
  return ::iswalpha_l(static_cast<wint_t>(c), CharacterLocale()) != 0;
}
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_upper(wchar_t c) {
  if (IsAscii(c)) return c >= L'A' && c <= L'Z';
  return ::iswupper_l(static_cast<wint_t>(c), CharacterLocale()) != 0;
}

char to_upper(char c) { return AsciiUpper(c); }
char to_lower(char c) { return AsciiLower(c); }
wchar_t to_upper(wchar_t c) {
  if (IsAscii(c)) return static_cast<wchar_t>(AsciiUpper(static_cast<char>(c)));
  return static_cast<wchar_t>(::towupper_l(static_cast<wint_t>(c), CharacterLocale()));
}
wchar_t to_lower(wchar_t c) {
  if (IsAscii(c)) return static_cast<wchar_t>(AsciiLower(static_cast<char>(c)));
  return static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(c), CharacterLocale()));
}

void to_upper(char* s, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) s[i] = to_upper(s[i]);
}
void to_upper(wchar_t* s, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) s[i] = to_upper(s[i]);
}
void to_lower(char* s, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) s[i] = to_lower(s[i]);
}
void to_lower(wchar_t* s, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) s[i] = to_lower(s[i]);
}
void to_upper(char* dst, const char* src, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) dst[i] = to_upper(src[i]);
}
void to_upper(wchar_t* dst, const wchar_t* src, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) dst[i] = to_upper(src[i]);
}
void to_lower(char* dst, const char* src, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) dst[i] = to_lower(src[i]);
}
void to_lower(wchar_t* dst, const wchar_t* src, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) dst[i] = to_lower(src[i]);
}

void ToLower(std::wstring& s) { to_lower(s.data(), s.size()); }
void ToUpper(std::wstring& s) { to_upper(s.data(), s.size()); }
std::wstring ToLowerCopy(std::wstring s) {
  ToLower(s);
  return s;
}
std::wstring ToUpperCopy(std::wstring s) {
  ToUpper(s);
  return s;
}
std::wstring ToLower(StringView s) {
  std::wstring out(s.size(), L'\0');
  if (!s.empty()) to_lower(out.data(), s.data(), s.size());
  return out;
}
std::wstring ToUpper(StringView s) {
  std::wstring out(s.size(), L'\0');
  if (!s.empty()) to_upper(out.data(), s.data(), s.size());
  return out;
}

int icompare(const wchar_t* a, const wchar_t* b) { return ::wcscasecmp_l(a, b, CharacterLocale()); }
int icompare(const char* a, const char* b) { return ::strcasecmp_l(a, b, CharacterLocale()); }
int icompare(const wchar_t* a, const wchar_t* b, unsigned long count) {
  return ::wcsncasecmp_l(a, b, count, CharacterLocale());
}
int icompare(const char* a, const char* b, unsigned long count) {
  return ::strncasecmp_l(a, b, count, CharacterLocale());
}
int icompare(const wchar_t* a, unsigned long len_a, const wchar_t* b, unsigned long len_b) {
  return CompareWithLengths(a, len_a, b, len_b);
}
int icompare(const char* a, unsigned long len_a, const char* b, unsigned long len_b) {
  return CompareWithLengths(a, len_a, b, len_b);
}

LocaleChanger::LocaleChanger(const char* name) { Change(name); }

LocaleChanger::LocaleChanger(const std::locale& locale) { Change(locale.name().c_str()); }

LocaleChanger::~LocaleChanger() {
  ::uselocale(previous_);
  ::freelocale(created_);
}

void LocaleChanger::Change(const char* name) {
  if (name == nullptr) name = "C";
  errno = 0;
  locale_t created = ::newlocale(LC_ALL_MASK, name, nullptr);
  if (created == nullptr) {
    detail::ThrowError(-1, L"newlocale failed: " + GetSysErrorMsg());
  }
  created_ = created;
  previous_ = ::uselocale(created);
}

const std::locale& RussianLocale() {
  static const std::locale locale("ru_RU.UTF-8");
  return locale;
}

}  // namespace vuri
