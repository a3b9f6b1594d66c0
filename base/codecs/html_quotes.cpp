#include "base/codecs/html_quotes.h"

namespace vuri {

std::wstring EscapeHtml(const std::wstring& text) {
  std::wstring result;
  result.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'"': result += L"&quot;"; break;
      case L'<': result += L"&lt;"; break;
      case L'>': result += L"&gt;"; break;
      default: result += c; break;
    }
  }
  return result;
}

StringView RemoveQuotes(StringView text) {
  if (text.size() >= 2 && text[0] == L'"' && text[text.size() - 1] == L'"')
    return StringView(text.data() + 1, text.size() - 2);
  return text;
}

std::wstring RemoveQuotes(const std::wstring& text) {
  return RemoveQuotes(StringView(text)).to_string();
}

std::wstring EnsureQuotes(StringView text) {
  if (text.empty()) return L"\"\"";
  std::wstring result;
  result.reserve(text.size() + 2);
  if (text[0] != L'"') result += L'"';
  result.append(text.data(), text.size());
  if (text[text.size() - 1] != L'"') result += L'"';
  return result;
}

std::wstring EnsureQuotes(const std::wstring& text) { return EnsureQuotes(StringView(text)); }

}  // namespace vuri
