#include "base/fields/xml_info.h"

#include <istream>
#include <iterator>
#include <ostream>

#include "base/fields/text_codec.h"
#include "base/strings/stream_read.h"

namespace vuri {
namespace {

const wchar_t kBom[] = L"\u00EF\u00BB\u00BF";
const wchar_t kDeclaration[] = L"<?xml version=\"1.0\" encoding=\"windows-1251\"?>";

bool StartsWithNoCase(const std::wstring& text, size_t at, const wchar_t* prefix) {
  for (size_t i = 0; prefix[i] != 0; ++i) {
    if (at + i >= text.size()) return false;
    wchar_t c = text[at + i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

XmlInfo& XmlInfo::operator=(const std::wstring& text) {
  text_ = text;
  AppendHeader();
  return *this;
}

XmlInfo& XmlInfo::operator=(const wchar_t* text) {
  text_ = text;
  AppendHeader();
  return *this;
}

void XmlInfo::AppendHeader() {
  if (text_.empty()) return;
  const bool bom = text_.compare(0, 3, kBom) == 0;
  const size_t start = bom ? 3 : 0;
  if (!StartsWithNoCase(text_, start, L"<?xml")) {
    text_.insert(0, kDeclaration);
    return;
  }
  if (text_.find(L"encoding=") != std::wstring::npos) return;
  const size_t close = text_.find(L"?>");
  if (close == std::wstring::npos) return;
  const wchar_t* attribute = bom ? L" encoding=\"utf-8\"" : L" encoding=\"windows-1251\"";
  const size_t standalone = text_.rfind(L" standalone=", close);
  text_.insert(standalone == std::wstring::npos ? close : standalone, attribute);
}

std::wostream& operator<<(std::wostream& out, const XmlInfo& x) { return out << x.Text(); }

std::ostream& operator<<(std::ostream& out, const XmlInfo& x) {
  return out << detail::EncodeStrict(x.Text(), Encoding::CP1251);
}

std::wistream& operator>>(std::wistream& in, XmlInfo& x) {
  x = std::wstring(std::istreambuf_iterator<wchar_t>(in), std::istreambuf_iterator<wchar_t>());
  return in;
}

std::istream& operator>>(std::istream& in, XmlInfo& x) {
  std::string bytes;
  ReadAllFromStreamIntoString(in, bytes);
  x = detail::DecodeStrict(bytes, Encoding::CP1251);
  return in;
}

}  // namespace vuri
