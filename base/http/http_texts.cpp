#include "base/http/http_texts.h"

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/strings/allocator.h"

namespace vuri {
namespace {

bool IsControl(wchar_t c) { return c < 0x20 || c == 0x7F; }

bool IsTokenChar(wchar_t c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  return std::wstring(L"()<>@,;:\\\"/[]?={}").find(c) == std::wstring::npos;
}

// RFC 5987 attr-char: letters, digits and !#$&+-.^_`|~
bool IsAttrChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string::npos;
}

bool IsCookieOctet(wchar_t c) {
  return c == 0x21 || (c >= 0x23 && c <= 0x2B) || (c >= 0x2D && c <= 0x3A) || (c >= 0x3C && c <= 0x5B) ||
         (c >= 0x5D && c <= 0x7E);
}

std::wstring Trim(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = text.find_last_not_of(L" \t");
  return text.substr(first, last - first + 1);
}

std::string ToUtf8(const std::wstring& text) {
  std::string out;
  StlContainerAllocator<std::string> a(out);
  EncodeString<Encoding::UTF8>(a, text.data(), text.size(), detail::BaseReplacePolicy<char>{'_'});
  return out;
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// "UTF-8''a%20b" -> "a b"; false for another charset or bad escapes.
bool DecodeExtendedValue(const std::wstring& text, std::wstring& out) {
  const size_t quote = text.find(L"''");
  if (quote == std::wstring::npos) return false;
  std::wstring charset = text.substr(0, quote);
  for (auto& c : charset) c = static_cast<wchar_t>(c >= L'a' && c <= L'z' ? c - 32 : c);
  if (charset != L"UTF-8") return false;
  std::string bytes;
  for (size_t i = quote + 2; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'%') {
      if (i + 2 >= text.size()) return false;
      const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      bytes.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
    } else {
      return false;
    }
  }
  try {
    out.clear();
    StlContainerAllocator<std::wstring> a(out);
    DecodeString<Encoding::UTF8>(a, bytes.data(), bytes.size(), ExceptionThrowPolicy{});
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// The parameters of a header value after its first ";", as lower-case
// names with their values (quotes removed, escapes undone).
std::vector<std::pair<std::wstring, std::wstring>> Parameters(const std::wstring& text) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  size_t i = text.find(L';');
  while (i != std::wstring::npos && i < text.size()) {
    ++i;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    size_t eq = text.find(L'=', i);
    const size_t semi = text.find(L';', i);
    if (eq == std::wstring::npos || (semi != std::wstring::npos && semi < eq)) {
      i = semi;
      continue;
    }
    std::wstring name = Trim(text.substr(i, eq - i));
    for (auto& c : name) c = static_cast<wchar_t>(c >= L'A' && c <= L'Z' ? c + 32 : c);
    size_t j = eq + 1;
    while (j < text.size() && (text[j] == L' ' || text[j] == L'\t')) ++j;
    std::wstring value;
    if (j < text.size() && text[j] == L'"') {
      ++j;
      while (j < text.size() && text[j] != L'"') {
        if (text[j] == L'\\' && j + 1 < text.size()) ++j;
        value += text[j++];
      }
      i = text.find(L';', j);
    } else {
      const size_t end = text.find(L';', j);
      value = Trim(text.substr(j, end == std::wstring::npos ? std::wstring::npos : end - j));
      i = end;
    }
    out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

std::wstring BareFileName(const std::wstring& name) {
  std::wstring clean;
  for (wchar_t c : name) {
    if (!IsControl(c)) clean += c;
  }
  const size_t slash = clean.find_last_of(L"/\\");
  if (slash != std::wstring::npos) clean = clean.substr(slash + 1);
  if (clean == L"." || clean == L"..") clean.clear();
  return clean;
}

}  // namespace

std::wstring ContentDispositionText(const StringView& disposition, const StringView& file_name) {
  std::wstring name;
  for (wchar_t c : file_name.to_string()) {
    if (!IsControl(c)) name += c;
  }
  std::wstring out;
  for (wchar_t c : disposition.to_string()) {
    if (IsTokenChar(c)) out += c;
  }
  out += L"; filename=\"";
  for (wchar_t c : name) {
    if (c == L'"' || c == L'\\') {
      out += L'\\';
      out += c;
    } else {
      out += c < 0x80 ? c : L'_';
    }
  }
  out += L"\"; filename*=UTF-8''";
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  for (unsigned char byte : ToUtf8(name)) {
    if (IsAttrChar(byte)) {
      out += static_cast<wchar_t>(byte);
    } else {
      out += L'%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::wstring FileNameOfContentDisposition(const StringView& value) {
  std::wstring plain;
  std::wstring extended;
  bool has_extended = false;
  for (const auto& parameter : Parameters(value.to_string())) {
    if (parameter.first == L"filename*" && !has_extended) {
      has_extended = DecodeExtendedValue(parameter.second, extended);
    } else if (parameter.first == L"filename" && plain.empty()) {
      plain = parameter.second;
    }
  }
  return BareFileName(has_extended ? extended : plain);
}

std::vector<std::pair<std::wstring, std::wstring>> ParseCookies(const StringView& header) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  const std::wstring text = header.to_string();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L';', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring pair = Trim(text.substr(start, end - start));
    const size_t eq = pair.find(L'=');
    if (eq != std::wstring::npos && eq > 0) {
      std::wstring name = Trim(pair.substr(0, eq));
      std::wstring value = Trim(pair.substr(eq + 1));
      if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') value = value.substr(1, value.size() - 2);
      if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
    }
    start = end + 1;
  }
  return out;
}

std::wstring SetCookieText(const StringView& name, const StringView& value, const CookieAttributes& attributes) {
  bool ok = !name.empty();
  for (wchar_t c : name.to_string()) ok = ok && IsTokenChar(c);
  for (wchar_t c : value.to_string()) ok = ok && IsCookieOctet(c);
  for (wchar_t c : attributes.path) ok = ok && c >= 0x20 && c < 0x7F && c != L';';
  if (!ok) detail::ThrowError(L"Недопустимое имя или значение cookie");
  std::wstring out = name.to_string() + L"=" + value.to_string();
  if (!attributes.path.empty()) out += L"; Path=" + attributes.path;
  if (attributes.max_age >= 0) out += L"; Max-Age=" + std::to_wstring(attributes.max_age);
  if (attributes.secure) out += L"; Secure";
  if (attributes.http_only) out += L"; HttpOnly";
  return out;
}

}  // namespace vuri
