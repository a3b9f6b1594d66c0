#include "app/far-hand-client/implementation/connection_dialog/operator_text.h"

#include <cstdio>
#include <vector>

#include "base/codecs/encoding.h"

namespace vuri {
namespace farhand {
namespace {

constexpr wchar_t kUnshownChar = 0xFFFD;
constexpr wchar_t kCutMark = 0x2026;

std::wstring DecodeOperatorUtf8(std::string_view bytes) {
  std::wstring wide;
  StlContainerAllocator<std::wstring> out(wide);
  DecodeString<Encoding::UTF8>(out, bytes.data(), bytes.size(), detail::BaseReplacePolicy<wchar_t>{kUnshownChar});
  return wide;
}

std::string EncodeOperatorUtf8(const std::wstring& wide) { return EncodeString(wide, Encoding::UTF8); }

bool IsControlChar(wchar_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Marks that change the direction or the order in which text is laid out,
// and the separators that break a line.
bool IsLayoutMark(wchar_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string BoundedLine(std::string_view text, std::size_t maxChars) {
  if (maxChars == 0) return std::string();
  // A UTF-8 character takes at most four bytes: reading one more byte than
  // maxChars characters can take is enough to know that the text is longer.
  const std::size_t readable = 4 * maxChars + 1;
  const bool clipped = text.size() > readable;
  std::wstring wide = DecodeOperatorUtf8(text.substr(0, clipped ? readable : text.size()));
  const bool cut = clipped || wide.size() > maxChars;
  if (wide.size() > maxChars) wide.resize(maxChars);
  for (wchar_t& c : wide) {
    if (c == L'\n' || c == L'\r' || c == L'\t' || c == L'\v' || c == L'\f') {
      c = L' ';
    } else if (IsControlChar(c) || IsLayoutMark(c)) {
      c = kUnshownChar;
    }
  }
  if (cut) {
    if (wide.size() == maxChars) wide.pop_back();
    wide += kCutMark;
  }
  return EncodeOperatorUtf8(wide);
}

std::string LoggedText(std::string_view text) {
  const std::wstring wide = DecodeOperatorUtf8(text);
  std::wstring shown;
  shown.reserve(wide.size());
  for (wchar_t c : wide) {
    if (c == L'\\') {
      shown += L"\\\\";
    } else if (c == L'\n') {
      shown += L"\\n";
    } else if (c == L'\r') {
      shown += L"\\r";
    } else if (c == L'\t') {
      shown += L"\\t";
    } else if (IsControlChar(c) || IsLayoutMark(c)) {
      wchar_t escape[16];
      std::swprintf(escape, 16, L"\\u{%04X}", static_cast<unsigned>(c));
      shown += escape;
    } else {
      shown += c;
    }
  }
  return EncodeOperatorUtf8(shown);
}

}  // namespace farhand
}  // namespace vuri
