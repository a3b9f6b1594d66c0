#pragma once

// The client's buttons: pill-shaped outlined buttons with a black label
// (plain or orange accent) and the icon buttons of the custom title bar.
// Each button is an object made for one frame at the cursor position and
// drawn by Draw(), which places it as an interface item and reports a press.
// GUI thread only, inside a window.

#include <cstdint>
#include <string>

#include <imgui.h>

namespace vuri {
namespace farhand {
namespace VuriButtons {

// 0 normal, 1 emphasised (2-pixel outline), 2 inactive (never reacts).
enum Mode : std::int32_t { kNormal = 0, kEmphasised = 1, kInactive = 2 };

// Title-bar glyph codes of the icon set.
inline constexpr ImWchar kMinimiseGlyph = 0xEAE5;
inline constexpr ImWchar kMaximiseGlyph = 0xEA2F;
inline constexpr ImWchar kCloseGlyph = 0xEAEC;

class AbstractButton {
 public:
  // `label` is drawn; `id` (the label when empty) identifies the item.
  AbstractButton(std::string label, const std::string& id, std::int32_t mode);
  virtual ~AbstractButton() = default;
  virtual ImVec2 GetSize() const = 0;
  virtual void Paint(bool hovered, bool held) = 0;

  // Places the item at the cursor, runs the press behaviour and paints it.
  // True on the frame the button is pressed: a click, or Return, keypad
  // Enter or space while it has the keyboard focus, once its window takes
  // presses (see button_focus.h).
  bool Draw();

 protected:
  const ImGuiStyle& mStyle;
  std::string mLabel;
  ImGuiID mId = 0;
  ImVec2 mPos;
  ImVec2 mTextSize;
  std::int32_t mMode;
  bool mFocusRing = false;  // the keyboard focus is on it
};

// {width, fixed}: a fixed button is `width` wide, otherwise as wide as its
// label plus its height.
struct ButtonSize {
  float mWidth = 0.0f;
  bool mFixed = false;
};

class Button final : public AbstractButton {
 public:
  Button(std::string label, const std::string& id, std::int32_t mode, bool accent, ButtonSize size);
  // Height: the label's height, at least 24.
  ImVec2 GetSize() const override;
  void Paint(bool hovered, bool held) override;

 private:
  bool mAccent;
  ButtonSize mSize;
};

class TitlebarButton : public AbstractButton {
 public:
  TitlebarButton(ImWchar glyph, const std::string& id);
  ImVec2 GetSize() const override { return ImVec2(40, 34); }
  void Paint(bool hovered, bool held) override;

 protected:
  // Draws the icon centred in `min`..`max`.
  void PaintGlyph(const ImVec2& min, const ImVec2& max, ImU32 colour) const;
  ImWchar mGlyph;
};

class CloseButton final : public TitlebarButton {
 public:
  explicit CloseButton(const std::string& id) : TitlebarButton(kCloseGlyph, id) {}
  ImVec2 GetSize() const override { return ImVec2(36, 28); }
  void Paint(bool hovered, bool held) override;
};

}  // namespace VuriButtons
}  // namespace farhand
}  // namespace vuri
