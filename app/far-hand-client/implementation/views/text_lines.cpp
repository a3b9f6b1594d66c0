#include "app/far-hand-client/implementation/views/text_lines.h"

#include <algorithm>

#include <imgui.h>

#include "base/codecs/encoding.h"

namespace vuri {
namespace farhand {
namespace {

constexpr wchar_t kTextCutMark = 0x2026;

std::wstring WideOfLine(const std::string& line) {
  std::wstring wide;
  StlContainerAllocator<std::wstring> out(wide);
  DecodeString<Encoding::UTF8>(out, line.data(), line.size(), detail::BaseReplacePolicy<wchar_t>{0xFFFD});
  return wide;
}

// The byte length of the UTF-8 sequence that starts with `lead`.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string FitToWidth(const std::string& line, float width,
                       const std::function<float(const std::string&)>& measure) {
  if (measure(line) <= width) return line;
  const std::wstring wide = WideOfLine(line);
  auto withMark = [&wide](std::size_t n) { return EncodeString(wide.substr(0, n) + kTextCutMark, Encoding::UTF8); };
  // The widest start that still fits, found by halving: widths grow with
  // the number of characters kept.
  std::size_t low = 0;
  std::size_t high = wide.empty() ? 0 : wide.size() - 1;
  while (low < high) {
    const std::size_t mid = (low + high + 1) / 2;
    if (measure(withMark(mid)) <= width) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return withMark(low);
}

std::string EndWithCutMark(const std::string& line, float width,
                           const std::function<float(const std::string&)>& measure) {
  return FitToWidth(line + "\xE2\x80\xA6", width, measure);
}

std::vector<std::string> WrapTextLines(const std::string& text, float width) {
  std::vector<std::string> lines;
  ImFont* font = ImGui::GetFont();
  const float scale = ImGui::GetFontSize() / font->FontSize;
  const char* s = text.data();
  const char* const end = s + text.size();
  while (true) {
    const char* paragraphEnd = s;
    while (paragraphEnd < end && *paragraphEnd != '\n') ++paragraphEnd;
    if (s == paragraphEnd) lines.emplace_back();
    while (s < paragraphEnd) {
      const char* wrap = font->CalcWordWrapPositionA(scale, s, paragraphEnd, width);
      if (wrap <= s) wrap = std::min(paragraphEnd, s + SequenceLength(static_cast<unsigned char>(*s)));
      const char* lineEnd = wrap;
      while (lineEnd > s && (lineEnd[-1] == ' ' || lineEnd[-1] == '\t')) --lineEnd;
      lines.emplace_back(s, lineEnd);
      s = wrap;
      while (s < paragraphEnd && (*s == ' ' || *s == '\t')) ++s;
    }
    if (paragraphEnd == end) break;
    s = paragraphEnd + 1;
  }
  return lines;
}

}  // namespace farhand
}  // namespace vuri
