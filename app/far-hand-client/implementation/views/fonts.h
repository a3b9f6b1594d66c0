#pragma once

// The client's fonts. Every view picks its font by a FontKey; the GUI
// context registers the whole set once, right after it made the interface's
// context, and hands the list to the views (GUIContext::GetFonts).
//
// The text fonts (kinds 0 and 1) are DejaVu Sans, embedded into the program
// at build time, with the Latin and Cyrillic ranges. Kind 2 names the
// title-bar icons: they are drawn as shapes (VuriButtons::TitlebarButton),
// so the key maps to the text font of that size and only keeps the icons'
// line height.

#include <cstdint>
#include <string>
#include <vector>

struct ImFont;

namespace vuri {
namespace farhand {

// {font kind, size in pixels}: kind 0 text, 1 compact text, 2 icons.
struct FontKey {
  std::int32_t mKind = 0;
  std::uint32_t mSize = 0;
  // Keys match on the kind and the low byte of the size.
  bool Matches(const FontKey& other) const {
    return mKind == other.mKind && (mSize & 0xFF) == (other.mSize & 0xFF);
  }
};

struct RegisteredFont {
  FontKey mKey;
  ImFont* mFont = nullptr;
};
using FontList = std::vector<RegisteredFont>;

// The fonts the views use, in registration order.
const std::vector<FontKey>& DefaultFontKeys();

// Registers one atlas entry per key in the current interface context and
// builds the atlas; called on the GUI thread with a context current. A
// system text font is used for kind 0 only when `system_font` names a
// regular file that loads; otherwise (always, here) the embedded font.
FontList LoadFonts(const std::vector<FontKey>& keys, const std::string& system_font = std::string());
FontList LoadDefaultFonts();

}  // namespace farhand
}  // namespace vuri
