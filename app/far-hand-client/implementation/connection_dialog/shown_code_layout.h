#pragma once

// The connection code's lines as the dialog draws them, worked out once per
// code: for each font size the dialog tries, the lines that BreakShownCode
// gives and the width of each. What was worked out is kept until the code or
// the width of the dialog's content changes, so that a frame measures no
// text of the code again. Main thread only, like the view that owns it.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/far-hand-client/implementation/views/fonts.h"

namespace vuri {
namespace farhand {

class ShownCodeLayout {
 public:
  // The width of a text in the font pushed at the time of the call.
  using Measure = std::function<float(const std::string&)>;

  struct Lines {
    std::vector<std::string> texts;
    std::vector<float> widths;
  };

  // The lines of the shown code `shown` within `width` in the font `key`
  // (pushed by the caller): BreakShownCode's, or, when they are empty and
  // `wholeWhenNoFit` is set, the whole code on one line. `measure` runs only
  // for a code, width and font not asked for before. The reference stays
  // valid until the next call.
  const Lines& Get(const std::string& shown, float width, FontKey key, bool wholeWhenNoFit, const Measure& measure);

 private:
  std::string mShown;
  float mWidth = -1.0f;
  std::vector<std::pair<FontKey, Lines>> mKept;
};

}  // namespace farhand
}  // namespace vuri
