#pragma once

// Laying out text within fixed room: lines cut with "…" and wrapped text
// split into the lines the interface would draw. GUI thread, inside a frame
// (WrapTextLines measures with the current font).

#include <functional>
#include <string>
#include <vector>

namespace vuri {
namespace farhand {

// The longest start of `line` that `measure` finds no wider than `width`,
// with "…" appended when anything was left out; `line` itself when it fits.
// Never wider than `width` unless even "…" alone is. `line` is valid UTF-8.
std::string FitToWidth(const std::string& line, float width,
                       const std::function<float(const std::string&)>& measure);

// `line` ending in "…", cut as far as needed to stay within `width`.
std::string EndWithCutMark(const std::string& line, float width,
                           const std::function<float(const std::string&)>& measure);

// `text` wrapped to `width` in the current font as the interface wraps it:
// one entry per drawn line, "\n" ending a line, blanks at a wrap dropped.
std::vector<std::string> WrapTextLines(const std::string& text, float width);

}  // namespace farhand
}  // namespace vuri
