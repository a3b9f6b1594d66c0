#include "base/strings/str_utils.h"

#include <cstdio>
#include <cwchar>

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/regex.hpp>

#include "base/strings/char_class.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace str_utils {

namespace {

const wchar_t kHex[] = L"0123456789ABCDEF";

// Compiled at library load.
const boost::wregex kSiteName(
    L"^(?:[a-z0-9]|[a-z0-9][a-z0-9\\-]*[a-z0-9])(?:\\.(?:[a-z0-9]|[a-z0-9][a-z0-9\\-]*[a-z0-9]))*(?:\\:[0-9]+)?"
    L"(?:\\/(?:[a-z0-9]|[a-z0-9][a-z0-9\\-]*[a-z0-9]))*$");
const boost::wregex kEventName(L"^[a-z0-9][a-z0-9_\\-]+(?:\\.[a-z0-9][a-z0-9_\\-]*)+(?:\\:[a-z0-9$_\\.\\-\\$]+)?$");

bool IsAsciiAlnum(unsigned c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int HexValue(unsigned c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

bool IsUrlChar(unsigned c) {
  if (IsAsciiAlnum(c)) return true;
  switch (c) {
    case '!': case '#': case '$': case '&': case '\'': case '(': case ')': case '*': case ',': case '-':
    case '.': case '/': case ':': case ';': case '=': case '?': case '[': case ']': case '_': case '~':
    case '@':
      return true;
    default:
      return false;
  }
}

template <class OutChar>
void UrlEncodeTo(BinaryStringView in, const Allocator<OutChar>& a) {
  detail::AllocatorHold<OutChar> hold(a);
  const uint64_t needed = a.Start() + 3 * in.size();
  if (a.Capacity() < needed || a.HoldCount() < 1) a.Resize(needed);
  OutChar* out = const_cast<OutChar*>(a.Data()) + a.Start();
  uint64_t n = 0;
  for (const char ch : in) {
    const unsigned c = static_cast<unsigned char>(ch);
    if (IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out[n++] = static_cast<OutChar>(c);
    } else {
      out[n++] = '%';
      out[n++] = static_cast<OutChar>(kHex[c >> 4]);
      out[n++] = static_cast<OutChar>(kHex[c & 15]);
    }
  }
  a.SetEnd(a.Start() + n);
  if (a.HoldCount() < 2 || a.Capacity() != a.End()) a.Resize(a.End());
}

template <class InChar, class OutChar>
bool UrlDecodeTo(detail::BasicStringView<InChar> in, const Allocator<OutChar>& a) {
  detail::AllocatorHold<OutChar> hold(a);
  const uint64_t needed = a.Start() + in.size() + 1;
  if (a.Capacity() < needed || a.HoldCount() < 1) a.Resize(needed);
  OutChar* out = const_cast<OutChar*>(a.Data()) + a.Start();
  const InChar* p = in.data();
  const uint64_t size = in.size();
  uint64_t n = 0;
  for (uint64_t i = 0; i < size; ++i) {
    const unsigned c = static_cast<unsigned char>(p[i]);
    if (c == '+') {
      out[n++] = ' ';
    } else if (c == '%') {
      if (i + 2 >= size) return false;
      const int hi = HexValue(static_cast<unsigned char>(p[i + 1]));
      const int lo = HexValue(static_cast<unsigned char>(p[i + 2]));
      if (hi < 0 || lo < 0) return false;
      out[n++] = static_cast<OutChar>(static_cast<unsigned char>(hi * 16 + lo));
      i += 2;
    } else if (IsUrlChar(c)) {
      out[n++] = static_cast<OutChar>(c);
    } else {
      return false;
    }
  }
  a.SetEnd(a.Start() + n);
  if (a.HoldCount() < 2 || a.Capacity() != a.End()) a.Resize(a.End());
  return true;
}

template <class C, class In>
bool UrlDecodeToString(In in, C& out) {
  out.clear();
  StlContainerAllocator<C> a(out);
  return UrlDecodeTo(in, a);
}

}  // namespace

bool IsWhiteSpace(wchar_t ch) { return is_space(ch); }

uint64_t SkipWhiteSpaces(StringView text, uint64_t from) {
  for (uint64_t i = from; i < text.size(); ++i)
    if (!IsWhiteSpace(text.data()[i])) return i;
  return npos;
}
uint64_t SkipWhiteSpaces(const std::wstring& text, uint64_t from) { return SkipWhiteSpaces(StringView(text), from); }

bool IsStringWhitespace(StringView text) {
  for (const wchar_t c : text)
    if (!IsWhiteSpace(c)) return false;
  return true;
}
bool IsStringWhitespace(const std::wstring& text) { return IsStringWhitespace(StringView(text)); }

bool IsDecimalNumber(wchar_t ch) { return is_digit(ch) || ch == L'+' || ch == L'-' || ch == L'.' || ch == L'E' || ch == L'e'; }

uint64_t EndOfDecimalNumber(StringView text, uint64_t from) {
  for (uint64_t i = from; i < text.size(); ++i)
    if (!IsDecimalNumber(text.data()[i])) return i;
  return npos;
}
uint64_t EndOfDecimalNumber(const std::wstring& text, uint64_t from) { return EndOfDecimalNumber(StringView(text), from); }

uint64_t FindClosingQuote(StringView text, uint64_t from) {
  if (from == npos) return npos;
  for (uint64_t i = from + 1; i < text.size(); ++i) {
    const wchar_t c = text.data()[i];
    if (c == L'\\')
      ++i;
    else if (c == L'"')
      return i;
  }
  return npos;
}
uint64_t FindClosingQuote(const std::wstring& text, uint64_t from) { return FindClosingQuote(StringView(text), from); }

uint32_t FastGetPositiveIntFormStr(StringView text, uint64_t from, uint64_t& count) {
  count = 0;
  if (from >= text.size() || text.data()[from] < L'0' || text.data()[from] > L'9') return 0xFFFFFFFFu;
  uint32_t value = 0;
  uint64_t i = from;
  for (; i < text.size() && text.data()[i] >= L'0' && text.data()[i] <= L'9'; ++i)
    value = value * 10u + static_cast<uint32_t>(text.data()[i] - L'0');
  count = i - from;
  return value;
}
uint32_t FastGetPositiveIntFormStr(const std::wstring& text, uint64_t from, uint64_t& count) {
  return FastGetPositiveIntFormStr(StringView(text), from, count);
}

bool IsKeyWord(StringView word, const wchar_t* const* keywords, size_t n, bool caseSensitive) {
  auto fold = [caseSensitive](wchar_t c) { return !caseSensitive && c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c; };
  for (size_t k = 0; k < n; ++k) {
    const wchar_t* kw = keywords[k];
    if (!kw) continue;
    uint64_t i = 0;
    for (; i < word.size() && kw[i] != 0; ++i)
      if (fold(word.data()[i]) != fold(kw[i])) break;
    if (i == word.size() && kw[i] == 0) return true;
  }
  return false;
}
bool IsKeyWord(const std::wstring& word, const wchar_t* const* keywords, size_t n, bool caseSensitive) {
  return IsKeyWord(StringView(word), keywords, n, caseSensitive);
}

std::wstring UnescapeSequence(StringView text) {
  std::wstring out;
  out.reserve(text.size());
  const uint64_t size = text.size();
  uint64_t i = 0;
  while (i < size) {
    uint64_t run = i;
    while (run < size && text.data()[run] != L'\\') ++run;
    out.append(text.data() + i, run - i);
    if (run >= size) break;
    i = run + 1;  // past the backslash
    if (i >= size) break;  // a trailing backslash is dropped
    const wchar_t c = text.data()[i++];
    switch (c) {
      case L'"': case L'\\': case L'/': out += c; break;
      case L'a': out += L'\a'; break;
      case L'b': out += L'\b'; break;
      case L'f': out += L'\f'; break;
      case L'n': out += L'\n'; break;
      case L'r': out += L'\r'; break;
      case L't': out += L'\t'; break;
      case L'v': out += L'\v'; break;
      case L'u': {
        uint32_t code = 0;
        for (int k = 0; k < 4; ++k) {
          const wchar_t d = text[i++];  // checked: throws past the end
          uint32_t v;
          if (d >= L'0' && d <= L'9')
            v = static_cast<uint32_t>(d - L'0');
          else if (d >= L'a' && d <= L'f')
            v = static_cast<uint32_t>(d - L'a' + 10);
          else
            v = static_cast<uint32_t>(d) - 55u;
          code = code * 16u + v;
        }
        out += static_cast<wchar_t>(code);
        break;
      }
      default:
        out += L'\\';
        out += c;
    }
  }
  return out;
}
std::wstring UnescapeSequence(const std::wstring& text) { return UnescapeSequence(StringView(text)); }

namespace {
template <class CharT>
std::basic_string<CharT> Escape(const std::basic_string<CharT>& text) {
  std::basic_string<CharT> out;
  AppendWith(out, [&text](const Allocator<CharT>& a) {
    detail::WriteEscaped(a, detail::EscapedT<CharT>{text.data(), text.size(), detail::EscapeMode::Backslash});
  });
  return out;
}
}  // namespace

std::wstring EscapeSequence(const std::wstring& text) { return Escape(text); }
std::string EscapeSequence(const std::string& text) { return Escape(text); }

std::wstring ReverseSlashesInStr(const std::wstring& text, bool toBackslash) {
  std::wstring out(text);
  const wchar_t from = toBackslash ? L'/' : L'\\';
  const wchar_t to = toBackslash ? L'\\' : L'/';
  for (auto& c : out)
    if (c == from) c = to;
  return out;
}

std::wstring MakeURIPathFromStd(const std::wstring& path) {
  std::wstring out = L"file:///";
  out.reserve(8 + path.size());
  for (const wchar_t c : path) {
    if (c == L'\\')
      out += L'/';
    else if (c == L' ')
      out += L"%20";
    else
      out += c;
  }
  return out;
}

std::wstring MakeStdPathFromURI(const std::wstring& uri) {
  std::wstring out;
  if (uri.size() <= 8) return out;  // nothing behind the "file:///" prefix
  out.reserve(uri.size() - 8);
  for (size_t i = 8; i < uri.size(); ++i) {
    if (uri[i] == L'/') {
      out += L'\\';
    } else if (uri.compare(i, 3, L"%20") == 0) {
      out += L' ';
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

void UrlRemoveDoubleSlashes(std::wstring& url) {
  size_t pos = 0;
  size_t colon = url.find(L':');
  while (colon != std::wstring::npos) {
    if (url.compare(colon + 1, 2, L"//") == 0) {
      pos = colon + 2;
      break;
    }
    colon = url.find(L':', colon + 1);
  }
  for (size_t at = url.find(L"//", pos); at != std::wstring::npos; at = url.find(L"//", at)) url.erase(at, 1);
}

void UrlEncode(BinaryStringView in, const Allocator<char>& out) { UrlEncodeTo(in, out); }
void UrlEncode(BinaryStringView in, const Allocator<wchar_t>& out) { UrlEncodeTo(in, out); }
void UrlEncode(BinaryStringView in, std::string& out) {
  out.clear();
  StlContainerAllocator<std::string> a(out);
  UrlEncodeTo(in, a);
}
void UrlEncode(BinaryStringView in, std::wstring& out) {
  out.clear();
  StlContainerAllocator<std::wstring> a(out);
  UrlEncodeTo(in, a);
}
void UrlEncode(const std::string& in, std::string& out) { UrlEncode(BinaryStringView(in), out); }
void UrlEncode(const std::string& in, std::wstring& out) { UrlEncode(BinaryStringView(in), out); }

bool UrlDecode(BinaryStringView in, const Allocator<char>& out) { return UrlDecodeTo(in, out); }
bool UrlDecode(StringView in, const Allocator<char>& out) { return UrlDecodeTo(in, out); }
bool UrlDecode(BinaryStringView in, std::string& out) { return UrlDecodeToString(in, out); }
bool UrlDecode(StringView in, std::string& out) { return UrlDecodeToString(in, out); }
bool UrlDecode(BinaryStringView in, std::wstring& out) { return UrlDecodeToString(in, out); }
bool UrlDecode(StringView in, std::wstring& out) { return UrlDecodeToString(in, out); }
bool UrlDecode(const std::string& in, std::string& out) { return UrlDecode(BinaryStringView(in), out); }
bool UrlDecode(const std::wstring& in, std::wstring& out) { return UrlDecode(StringView(in), out); }

void PushTimeInStrStream(std::wostringstream& stream, const boost::posix_time::ptime& time) {
  if (time.is_special()) {
    stream << (time.is_not_a_date_time() ? L"not-a-date-time" : time.is_pos_infinity() ? L"+infinity" : L"-infinity");
    return;
  }
  const auto date = time.date();
  const auto tod = time.time_of_day();
  const long long us = tod.total_microseconds();
  wchar_t buffer[30];
  std::swprintf(buffer, 30, L"%4d-%02d-%02d %02d:%02d:%02d.%06d", static_cast<int>(date.year()),
                static_cast<int>(date.month()), static_cast<int>(date.day()), static_cast<int>(us / 3600000000LL),
                static_cast<int>(us / 60000000LL % 60), static_cast<int>(us / 1000000LL % 60),
                static_cast<int>(us % 1000000LL));
  stream << buffer;
}

int EncodeChar(wchar_t ch, wchar_t (&digits)[8]) {
  const uint32_t c = static_cast<uint32_t>(ch);
  auto put4 = [&digits](int at, uint32_t v) {
    for (int k = 3; k >= 0; --k) {
      digits[at + k] = kHex[v & 15];
      v >>= 4;
    }
  };
  if (c >= 0x10000 && c <= 0x10FFFF) {
    const uint32_t v = c - 0x10000;
    put4(0, 0xD800 + (v >> 10));
    put4(4, 0xDC00 + (v & 0x3FF));
    return 8;
  }
  put4(0, c & 0xFFFF);
  return 4;
}

void WriteEncodedChar(const std::function<void(const wchar_t*, size_t)>& out, int count, const wchar_t (&digits)[8],
                      StringView prefix, StringView suffix) {
  if (!out) throw std::bad_function_call();
  for (int half = 0; half < (count == 8 ? 2 : 1); ++half) {
    out(prefix.data(), prefix.size());
    out(digits + 4 * half, 4);
    if (!suffix.empty()) out(suffix.data(), suffix.size());
  }
}

namespace {

template <class CharT>
bool CheckSID(const CharT* text) {
  if (!text) return false;
  size_t len = 0;
  while (len < 40 && text[len] != 0) ++len;
  if (len != 39) return false;
  static const size_t kGroups[] = {8, 8, 4, 16};
  size_t at = 0;
  for (int g = 0; g < 4; ++g) {
    uint64_t value = 0;
    for (size_t k = 0; k < kGroups[g]; ++k, ++at) {
      const int v = HexValue(static_cast<uint32_t>(text[at]));
      if (v < 0) return false;
      value = value * 16 + static_cast<uint64_t>(v);
    }
    if (g < 2 && value > 0x7FFFFFFEull) return false;
    if (g < 3 && text[at++] != '-') return false;
  }
  return at == 39;
}

}  // namespace

bool CheckSIDFormat(const wchar_t* text) { return CheckSID(text); }
bool CheckSIDFormat(const char* text) { return CheckSID(text); }

bool IsGreySubnetIp(StringView address) {
  const wchar_t* t = address.data();
  const size_t n = address.size();
  auto digit = [&](size_t i) { return i < n && t[i] >= L'0' && t[i] <= L'9'; };
  auto num2 = [&](size_t i) { return (t[i] - L'0') * 10 + (t[i + 1] - L'0'); };
  auto starts = [&](size_t i, const wchar_t* s) {
    for (size_t k = 0; s[k]; ++k)
      if (i + k >= n || t[i + k] != s[k]) return false;
    return true;
  };
  if (starts(0, L"10.")) return true;
  if (starts(0, L"172") && digit(4) && digit(5) && n > 6 && t[6] == L'.') {
    const int v = num2(4);
    if (v >= 16 && v <= 31) return true;
  }
  if (starts(0, L"192") && starts(4, L"168")) return true;
  if (starts(0, L"100") && digit(4) && digit(5)) {
    if (n > 6 && t[6] == L'.') {
      const int v = num2(4);
      if (v >= 64 && v <= 99) return true;
    } else if (digit(6)) {
      const int v = (t[4] - L'0') * 100 + num2(5);
      if (v >= 100 && v <= 127) return true;
    }
  }
  return false;
}
bool IsGreySubnetIp(const std::wstring& address) { return IsGreySubnetIp(StringView(address)); }

bool CheckAndFixSiteName(std::wstring& name) {
  ToLower(name);
  return boost::regex_match(name, kSiteName);
}

bool CheckAndFixEventName(std::wstring& name) {
  ToLower(name);
  return boost::regex_match(name, kEventName);
}

}  // namespace str_utils
}  // namespace vuri
