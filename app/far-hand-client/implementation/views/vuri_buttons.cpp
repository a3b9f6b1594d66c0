#include "app/far-hand-client/implementation/views/vuri_buttons.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "app/far-hand-client/implementation/views/button_focus.h"
#include "app/far-hand-client/implementation/views/palette.h"

namespace vuri {
namespace farhand {
namespace VuriButtons {

AbstractButton::AbstractButton(std::string label, const std::string& id, std::int32_t mode)
    : mStyle(ImGui::GetStyle()), mLabel(std::move(label)), mMode(mode) {
  const std::string& key = id.empty() ? mLabel : id;
  mId = ImGui::GetCurrentWindow()->GetID(key.data(), key.data() + key.size());
  mPos = ImGui::GetCursorScreenPos();
  mTextSize = ImGui::CalcTextSize(mLabel.data(), mLabel.data() + mLabel.size(), true);
}

bool AbstractButton::Draw() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const ImVec2 size = GetSize();
  const ImRect bb(mPos, ImVec2(mPos.x + size.x, mPos.y + size.y));
  ImGui::ItemSize(size, mStyle.FramePadding.y);
  if (!ImGui::ItemAdd(bb, mId)) return false;

  bool hovered = false;
  bool held = false;
  bool pressed = false;
  if (mMode != kInactive) {
    ImGuiButtonFlags flags = ImGuiButtonFlags_None;
    if (GImGui->LastItemData.InFlags & ImGuiItemFlags_ButtonRepeat) flags |= ImGuiButtonFlags_Repeat;
    const bool clicked = ImGui::ButtonBehavior(bb, mId, &hovered, &held, flags);
    // The window decides whether a click counts yet and adds the press of
    // the keyboard (see button_focus.h).
    const ButtonFocusResult focus = TakeButton(mId, clicked);
    pressed = focus.mPressed;
    mFocusRing = focus.mRing;
  }
  Paint(hovered, held);
  return pressed;
}

Button::Button(std::string label, const std::string& id, std::int32_t mode, bool accent, ButtonSize size)
    : AbstractButton(std::move(label), id, mode), mAccent(accent), mSize(size) {}

ImVec2 Button::GetSize() const {
  const float height = std::max(24.0f, mTextSize.y);
  return ImVec2(mSize.mFixed ? mSize.mWidth : mTextSize.x + height, height);
}

void Button::Paint(bool hovered, bool held) {
  const ImVec2 size = GetSize();
  const ImVec2 max(mPos.x + size.x, mPos.y + size.y);
  const float radius = size.y / 2.0f;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (hovered) {
    const palette::Colour& fill = mAccent ? (held ? palette::kAccentPressed : palette::kAccentHover)
                                          : (held ? palette::kPlainPressed : palette::kPlainHover);
    draw->AddRectFilled(mPos, max, fill.Packed(), radius);
  }
  const palette::Colour& outline = mAccent ? palette::kAccentOutline : palette::kPlainOutline;
  draw->AddRect(mPos, max, outline.Packed(), radius, ImDrawFlags_None, mMode == kEmphasised ? 2.0f : 1.0f);
  if (mFocusRing) {
    // The keyboard focus: a dark ring clear of the outline.
    draw->AddRect(ImVec2(mPos.x - 3, mPos.y - 3), ImVec2(max.x + 3, max.y + 3), palette::kFocusRing.Packed(),
                  radius + 3, ImDrawFlags_None, 2.0f);
  }
  const float x = mSize.mFixed ? mPos.x + (size.x - mTextSize.x) / 2.0f : mPos.x + size.y / 2.0f;
  const float y = mPos.y + (size.y - mTextSize.y) / 2.0f - 1.0f;
  const char* end = ImGui::FindRenderedTextEnd(mLabel.data(), mLabel.data() + mLabel.size());
  draw->AddText(ImVec2(std::floor(x), std::floor(y)), palette::kBlack.Packed(), mLabel.data(), end);
}

TitlebarButton::TitlebarButton(ImWchar glyph, const std::string& id) : AbstractButton(std::string(), id, kNormal),
                                                                        mGlyph(glyph) {}

void TitlebarButton::PaintGlyph(const ImVec2& min, const ImVec2& max, ImU32 colour) const {
  // The icons are drawn as shapes, 10 pixels square, centred.
  const ImVec2 c(std::floor((min.x + max.x) / 2.0f) + 0.5f, std::floor((min.y + max.y) / 2.0f) + 0.5f);
  const float h = 5.0f;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  switch (mGlyph) {
    case kMinimiseGlyph:
      draw->AddLine(ImVec2(c.x - h, c.y + h - 1), ImVec2(c.x + h, c.y + h - 1), colour, 1.5f);
      break;
    case kMaximiseGlyph:
      draw->AddRect(ImVec2(c.x - h, c.y - h), ImVec2(c.x + h, c.y + h), colour, 0.0f, ImDrawFlags_None, 1.5f);
      break;
    case kCloseGlyph:
      draw->AddLine(ImVec2(c.x - h, c.y - h), ImVec2(c.x + h, c.y + h), colour, 1.5f);
      draw->AddLine(ImVec2(c.x - h, c.y + h), ImVec2(c.x + h, c.y - h), colour, 1.5f);
      break;
    default:
      break;
  }
}

void TitlebarButton::Paint(bool hovered, bool held) {
  const ImVec2 size = GetSize();
  const ImVec2 max(mPos.x + size.x, mPos.y + size.y);
  if (mFocusRing) {
    // On the dark title band the ring is white.
    ImGui::GetWindowDrawList()->AddRect(ImVec2(mPos.x + 2, mPos.y + 2), ImVec2(max.x - 2, max.y - 2),
                                        palette::kWhite.Packed(), 0.0f, ImDrawFlags_None, 2.0f);
  }
  PaintGlyph(mPos, max, (hovered || held) ? palette::kIconHover.Packed() : palette::kWhite.Packed());
}

void CloseButton::Paint(bool hovered, bool held) {
  const ImVec2 size = GetSize();
  const ImVec2 max(mPos.x + size.x, mPos.y + size.y);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Grey shows on the top, bottom and left of the white face.
  draw->AddRectFilled(ImVec2(mPos.x, mPos.y - 1), ImVec2(max.x, max.y + 1), palette::kCloseEdge.Packed());
  draw->AddRectFilled(ImVec2(mPos.x - 1, mPos.y), max, palette::kCloseEdge.Packed());
  draw->AddRectFilled(mPos, max, palette::kWhite.Packed());
  if (mFocusRing) {
    // On the white face the ring is dark.
    draw->AddRect(ImVec2(mPos.x + 2, mPos.y + 2), ImVec2(max.x - 2, max.y - 2), palette::kFocusRing.Packed(), 0.0f,
                  ImDrawFlags_None, 2.0f);
  }
  PaintGlyph(mPos, max, (hovered || held) ? palette::kCloseHover.Packed() : palette::kPlainOutline.Packed());
}

}  // namespace VuriButtons
}  // namespace farhand
}  // namespace vuri
