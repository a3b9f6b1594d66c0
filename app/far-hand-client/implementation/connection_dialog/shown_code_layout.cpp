#include "app/far-hand-client/implementation/connection_dialog/shown_code_layout.h"

#include "app/far-hand-client/implementation/connection_dialog/connection_dialog_model.h"

namespace vuri {
namespace farhand {

const ShownCodeLayout::Lines& ShownCodeLayout::Get(const std::string& shown, float width, FontKey key,
                                                   bool wholeWhenNoFit, const Measure& measure) {
  if (shown != mShown || width != mWidth) {
    mShown = shown;
    mWidth = width;
    mKept.clear();
  }
  for (const auto& kept : mKept) {
    if (kept.first.mKind == key.mKind && kept.first.mSize == key.mSize) return kept.second;
  }
  Lines lines;
  lines.texts = BreakShownCode(shown, width, measure);
  if (lines.texts.empty() && wholeWhenNoFit) lines.texts = {shown};
  for (const std::string& text : lines.texts) lines.widths.push_back(measure(text));
  mKept.emplace_back(key, std::move(lines));
  return mKept.back().second;
}

}  // namespace farhand
}  // namespace vuri
