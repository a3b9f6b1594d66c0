#pragma once

// Question boxes: a modal window with a title, a question and two buttons.
// The texts and the show flag live in the owning controller's state (a
// MessageBoxState); MessageBoxView<Yes, No, Close> draws it and queues Yes
// for the first button, No for the second and Close for the title bar's
// close button or the Escape key pressed in the box. A title wider than the
// title bar leaves room for is cut with "...". The box never clears the show flag: the
// controller does, on the logic thread, and the next frame closes the box.
// A press counts only once the box was shown for a while (button_focus.h),
// and once more that long after each question put while it stayed open
// (MessageBoxState::Ask), whether or not its texts changed.
// A box answers each question once: after it queued Yes, No or Close it
// queues nothing more until the controller hid it or asked again.
// The interface opens one question box at a time: a box waits while another
// stands, unless it takes precedence (the consent box), which sets the other
// aside until it is answered.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/app_events.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "app/far-hand-client/implementation/views/button_focus.h"
#include "app/far-hand-client/implementation/views/i_view.h"
#include "app/far-hand-client/implementation/views/text_lines.h"
#include "app/far-hand-client/implementation/views/view_draw_context.h"

namespace vuri {
namespace farhand {

// A running count shown on one of the buttons: `mSuffix` is appended to the
// first button's label when `mButton` is 1, to the second's when it is 2.
struct Countdown {
  std::int32_t mButton = 0;
  float mSeconds = 0.0f;
  std::string mSuffix;
};

struct MessageBoxTexts {
  std::string mTitle = "Подтвердите отключение";
  std::string mYes = "Да";
  std::string mNo = "Нет";
  std::string mText = "Вы действительно этого хотите?";
  std::optional<Countdown> mCountdown;
};

struct MessageBoxState {
  bool mShow = false;
  // The person asked for the question by an act in the client (a click on
  // its dialog, the dialog's close request): the box takes the keyboard when
  // it opens. A question the client asks on its own takes it only from a
  // click on the box.
  bool mAskedByPerson = false;
  MessageBoxTexts mTexts;
  // Counts the questions put (see Ask); the box takes one answer to each.
  std::uint32_t mAskCount = 0;

  // Shows the box with a new question; a question that stands stays the one
  // being asked.
  void Ask() {
    if (!mShow) ++mAskCount;
    mShow = true;
  }
};

// The two labels as drawn, with the countdown's suffix applied.
inline std::pair<std::string, std::string> MessageBoxLabels(const MessageBoxTexts& texts) {
  std::pair<std::string, std::string> labels(texts.mYes, texts.mNo);
  if (texts.mCountdown) {
    if (texts.mCountdown->mButton == 1) labels.first += texts.mCountdown->mSuffix;
    if (texts.mCountdown->mButton == 2) labels.second += texts.mCountdown->mSuffix;
  }
  return labels;
}

template <class Yes, class No, class Close>
class MessageBoxView final : public IView {
 public:
  static constexpr float kWidth = 400.0f;
  static constexpr float kHeight = 170.0f;
  static constexpr float kButtonWidth = 150.0f;
  static constexpr float kButtonGap = 20.0f;

  // `id` is the popup's identity; the part before "##" is never shown.
  // `precedes`: the box opens over any other question box, which waits
  // until this one is answered.
  MessageBoxView(AppContext& context, const MessageBoxState& state, std::string id, bool precedes = false)
      : mContext(context), mState(state), mId(std::move(id)), mDraw(context), mPrecedes(precedes) {
    // A title too long for the bar (an operator's id in the consent box) is
    // cut with "..." before the bar's buttons and shown whole on hover.
    mWindow.mTitleWidthLimitOn = true;
    // The bar's buttons end 8 pixels before its right end.
    mWindow.mTitleWidthLimit = kWidth - ViewDrawContext::TitleBarButtonsWidth(3, false) - 8.0f;
  }

  void Draw() override {
    const EventQueuer queuer(mContext.queue, mContext.events);
    if (!mState.mShow) mAnswered.reset();
    if (mState.mShow && !ImGui::IsPopupOpen(mId.c_str())) {
      if (mPrecedes) {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        if (g.OpenPopupStack.Size > g.BeginPopupStack.Size) ImGui::ClosePopupToLevel(g.BeginPopupStack.Size, false);
      }
      ImGui::OpenPopup(mId.c_str(),
                       ImGuiPopupFlags_NoOpenOverExistingPopup | ImGuiPopupFlags_NoOpenOverItems);
      mWindow.mOpener = mState.mAskedByPerson ? FocusPolicy::Opener::kPerson : FocusPolicy::Opener::kClient;
      queuer.Emit<Events::System::RedrawUiEvent>();
    }
    // Another question in a box that stays open (asked as the last one was
    // answered, with no frame between, with the same texts or others) is
    // read anew: no press counts until the guard's delay has passed again.
    // The countdown is not a new question.
    const MessageBoxTexts& texts = mState.mTexts;
    // A question the client asks on its own in a box that a click gave the
    // keyboard is shown anew as far as the keyboard goes: the box gives it
    // up until the next click on it.
    if (mState.mShow && (mState.mAskCount != mAskedCount ||
                         std::tie(texts.mTitle, texts.mText, texts.mYes, texts.mNo) !=
                             std::tie(mAsked.mTitle, mAsked.mText, mAsked.mYes, mAsked.mNo))) {
      RestartButtonFocus(mWindow.mButtons);
      if (mWindow.mShownOnce && !mState.mAskedByPerson) mDraw.ReleaseKeyboard(mWindow);
      mAsked = texts;
      mAskedCount = mState.mAskCount;
    }
    mDraw.CenterNextWindow(ImVec2(kWidth, kHeight));
    const std::int32_t result = mDraw.BeginMessageBoxWindow(mId, mState.mTexts.mTitle, kWidth, kHeight, mWindow,
                                                            true, [this, &queuer] { Content(queuer); });
    // Escape pressed in the box closes it as the close button does.
    if (result & kWindowClosed) Answer<Close>(queuer);
  }

 private:
  // The question, wrapped to the box's width, in a region `height` high
  // that ends above the buttons, so the buttons always stand clear of it. A
  // question that needs more room takes the small font; if even that is too
  // much, its last paragraph (the question itself) keeps its lines at the
  // bottom and what comes before it is cut, the last kept line ending in "…".
  void DrawQuestion(float height) {
    const std::string& text = mState.mTexts.mText;
    const float width = ImGui::GetContentRegionAvail().x;
    const bool small = ImGui::CalcTextSize(text.c_str(), nullptr, false, width).y > height;
    if (small) mDraw.PushFont(FontKey{0, 14});
    std::vector<std::string> lines = WrapTextLines(text, width);
    const std::size_t room = static_cast<std::size_t>(std::max(1.0f, height / ImGui::GetFontSize()));
    if (lines.size() > room) {
      const std::size_t last = text.rfind('\n');
      std::vector<std::string> question =
          last == std::string::npos ? std::vector<std::string>() : WrapTextLines(text.substr(last + 1), width);
      if (question.size() >= room) question.clear();
      lines.resize(room - question.size());
      auto measure = [](const std::string& line) { return ImGui::CalcTextSize(line.c_str()).x; };
      lines.back() = EndWithCutMark(lines.back(), width, measure);
      lines.insert(lines.end(), question.begin(), question.end());
    }
    // Its ground is the box's own, left transparent: the region reaches
    // down to the buttons, and a filled ground would cover the top of the
    // focus ring around them.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild("message_box_text", ImVec2(0, std::max(height, 1.0f)), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NoInputs);
    ImGui::PopStyleColor();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
    for (const std::string& line : lines) ImGui::TextUnformatted(line.c_str());
    ImGui::PopStyleVar();
    ImGui::EndChild();
    if (small) mDraw.PopFont();
  }

  // Queues the answer E unless the question shown was answered already or
  // the controller hid the box (drawn a last time as it closes).
  template <class E>
  void Answer(const EventQueuer& queuer) {
    if (!mState.mShow || (mAnswered && *mAnswered == mState.mAskCount)) return;
    mAnswered = mState.mAskCount;
    queuer.Emit<E>();
  }

  void Content(const EventQueuer& queuer) {
    if (!mState.mShow) {
      ViewDrawContext::CloseCurrentBox();
      queuer.Emit<Events::System::RedrawUiEvent>();
    }
    ImGui::BeginChild("message_box_content", ImVec2(0, 0), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_AlwaysUseWindowPadding);
    mDraw.PushFont(FontKey{0, 18});
    const auto labels = MessageBoxLabels(mState.mTexts);
    const std::string suffix = mState.mTexts.mCountdown ? mState.mTexts.mCountdown->mSuffix : std::string();
    if (suffix != mLastSuffix) {
      mLastSuffix = suffix;
      queuer.Emit<Events::System::RedrawUiEvent>();
    }
    // No = std::integral_constant<bool, false> makes a notice with one button.
    constexpr bool kOneButton = std::is_same<No, std::integral_constant<bool, false>>::value;
    // Both buttons are equally wide: kButtonWidth, or wider when a label (with
    // its countdown) needs more than that to keep clear of the outline.
    float buttonWidth = std::max(kButtonWidth, mDraw.CalcButtonSize(labels.first, {}).x);
    if (!kOneButton) buttonWidth = std::max(buttonWidth, mDraw.CalcButtonSize(labels.second, {}).x);
    const VuriButtons::ButtonSize size{buttonWidth, true};
    const float height = mDraw.CalcButtonSize(labels.first, size).y;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float buttonsY = ImGui::GetWindowContentRegionMax().y - height - style.FramePadding.y;
    DrawQuestion(buttonsY - ImGui::GetCursorPosY() - style.ItemSpacing.y);
    ImGui::SetCursorPosY(buttonsY);
    const float contentWidth = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
    const float row = kOneButton ? buttonWidth : buttonWidth + kButtonGap + buttonWidth;
    const float indent = (contentWidth - row) / 2.0f;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
    if (mDraw.DrawButton(labels.first, false, VuriButtons::kNormal, size, "confirm_button")) Answer<Yes>(queuer);
    if constexpr (!kOneButton) {
      ImGui::SameLine(0, kButtonGap);
      // The keyboard's first move lands on the second answer, the one that
      // changes nothing ("Запретить", "Нет").
      mDraw.NextButtonStartsKeyboardFocus();
      if (mDraw.DrawButton(labels.second, true, VuriButtons::kNormal, size, "decline_button")) Answer<No>(queuer);
    }
    mDraw.PopFont();
    ImGui::EndChild();
  }

  AppContext& mContext;
  const MessageBoxState& mState;
  // The texts of the question shown last, and its ask count.
  MessageBoxTexts mAsked;
  std::uint32_t mAskedCount = 0;
  std::string mId;
  ViewDrawContext mDraw;
  WindowState mWindow;
  std::string mLastSuffix;
  const bool mPrecedes;
  // The question (its ask count) that the box answered; empty while the box
  // has not answered the question it shows.
  std::optional<std::uint32_t> mAnswered;
};

}  // namespace farhand
}  // namespace vuri
