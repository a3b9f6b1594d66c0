#include "base/config/report_markup.h"

#include <cstdint>

#include "base/codecs/exception.h"

namespace vuri {
namespace report_markup {
namespace {

// The character code as a 32-bit number (wchar_t is UTF-32 here).
std::uint32_t Code(wchar_t c) { return static_cast<std::uint32_t>(c); }

bool IsXmlChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsNameStartChar(std::uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(std::uint32_t c) {
  return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

[[noreturn]] void ThrowNotXmlChar(std::uint32_t c) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring hex;
  for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) {
    hex += kDigits[(c >> shift) & 0xF];
  }
  throw Exception(-1, L"The character U+" + hex + L" cannot be written to an XML document");
}

std::wstring EscapeXml(StringView text, bool attribute) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'\r': out += L"&#13;"; break;
      case L'"': out += attribute ? L"&quot;" : L"\""; break;
      case L'\n': out += attribute ? L"&#10;" : L"\n"; break;
      case L'\t': out += attribute ? L"&#9;" : L"\t"; break;
      default:
        if (!IsXmlChar(Code(c))) {
          ThrowNotXmlChar(Code(c));
        }
        out += c;
    }
  }
  return out;
}

wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

std::wstring EscapeXmlText(StringView text) { return EscapeXml(text, false); }

std::wstring EscapeXmlAttribute(StringView text) { return EscapeXml(text, true); }

bool IsPlainXmlName(StringView name) {
  if (name.empty() || !IsNameStartChar(Code(name[0]))) {
    return false;
  }
  for (wchar_t c : name) {
    if (!IsNameChar(Code(c))) {
      return false;
    }
  }
  const bool reserved = name.size() >= 3 && AsciiLower(name[0]) == L'x' &&
                        AsciiLower(name[1]) == L'm' && AsciiLower(name[2]) == L'l';
  return !reserved;
}

std::wstring EscapeHtmlText(StringView text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\'': out += L"&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace report_markup
}  // namespace vuri
