#include "app/far-hand-client/implementation/views/button_focus.h"

#include <algorithm>
#include <limits>

#include <GLFW/glfw3.h>
#include <imgui_internal.h>

#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {

namespace {

constexpr double kNever = -std::numeric_limits<double>::infinity();

// What the client's input did, learnt once per frame of an interface context.
struct FrameInput {
  const ImGuiContext* context = nullptr;
  int frame = -1;
  double keysBefore = kNever;  // the last key activity before this frame
  double keysLast = kNever;    // the last key activity, this frame included
  double mouseDown = kNever;   // when the left button last went down
};

FrameInput& Input() {
  static FrameInput input;
  const ImGuiContext* context = ImGui::GetCurrentContext();
  const int frame = ImGui::GetFrameCount();
  if (input.context != context || frame < input.frame) input = FrameInput{context, -1};
  if (input.frame != frame) {
    input.frame = frame;
    input.keysBefore = input.keysLast;
    if (AnyKeyActivity()) input.keysLast = ImGui::GetTime();
    if (ImGui::GetIO().MouseClicked[0]) input.mouseDown = ImGui::GetTime();
  }
  return input;
}

std::vector<ButtonFocus*>& Scopes() {
  static std::vector<ButtonFocus*> scopes;
  return scopes;
}

bool KeyWentDown(ImGuiKey key) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, false);
}

// The button `step` places from the focused one, or the start button when
// none is focused; `step` of +/-1000 goes to the last / first.
ImGuiID Move(const ButtonFocus& focus, int step) {
  const std::vector<ImGuiID>& order = focus.mOrder;
  if (order.empty()) return 0;
  const auto at = std::find(order.begin(), order.end(), focus.mFocused);
  if (focus.mFocused == 0 || at == order.end()) {
    const bool hasStart = std::find(order.begin(), order.end(), focus.mStart) != order.end();
    return hasStart ? focus.mStart : order.front();
  }
  if (step >= 1000) return order.back();
  if (step <= -1000) return order.front();
  const int count = static_cast<int>(order.size());
  const int index = static_cast<int>(at - order.begin());
  return order[static_cast<std::size_t>(((index + step) % count + count) % count)];
}

void TakeKeys(ButtonFocus& focus) {
  const bool shift = ImGui::GetIO().KeyShift;
  int step = 0;
  if (KeyWentDown(ImGuiKey_Tab)) step = shift ? -1 : 1;
  if (KeyWentDown(ImGuiKey_RightArrow) || KeyWentDown(ImGuiKey_DownArrow)) step = 1;
  if (KeyWentDown(ImGuiKey_LeftArrow) || KeyWentDown(ImGuiKey_UpArrow)) step = -1;
  if (KeyWentDown(ImGuiKey_End) || KeyWentDown(ImGuiKey_PageDown)) step = 1000;
  if (KeyWentDown(ImGuiKey_Home) || KeyWentDown(ImGuiKey_PageUp)) step = -1000;
  if (step != 0) focus.mFocused = Move(focus, step);
  if (focus.mFocused != 0 &&
      (KeyWentDown(ImGuiKey_Enter) || KeyWentDown(ImGuiKey_KeyPadEnter) || KeyWentDown(ImGuiKey_Space))) {
    focus.mActivate = focus.mFocused;
  }
  focus.mEscape = KeyWentDown(ImGuiKey_Escape);
}

}  // namespace

bool AnyKeyActivity() {
  const ImGuiIO& io = ImGui::GetIO();
  for (int i = 0; i < IM_ARRAYSIZE(io.KeysDown); ++i) {
    // A modifier alone presses nothing: Shift held a moment before Tab is
    // part of the Shift+Tab that follows, not a key of its own.
    if (i >= GLFW_KEY_LEFT_SHIFT && i <= GLFW_KEY_RIGHT_SUPER) continue;
    if (io.KeysDown[i] || io.KeysDownDurationPrev[i] >= 0.0f) return true;
  }
  return io.InputQueueCharacters.Size > 0;
}

namespace {

// Logs what the guard made of a press: a person whose click seems lost can
// learn why from the log.
void LogPress(bool taken, bool known, double shown, double keys) {
  if (taken) {
    FH_LOG(kInfo, L"A click was taken: the window was in sight %1% s before the button went down", shown);
  } else if (!known) {
    FH_LOG(kInfo, L"A click was not taken: when the button went down, or what stood on the screen then, is not "
                  L"known; the window takes a click a second from now");
  } else {
    FH_LOG(kInfo, L"A click was not taken: the window was shown %1% s and a key was pressed %2% s before the "
                  L"button went down; the window takes a click a second from now",
           shown, keys);
  }
}

}  // namespace

PressVerdict JudgeStampedPress(const InputMoments& input, const WindowMoments& at, double restartAt) {
  PressVerdict verdict;
  verdict.known = input.press && input.pressKnown && at.atPressKnown;
  const double shownFrom = std::max(at.seenAtPressAt, restartAt);
  const double since = std::max(shownFrom, input.keysBeforePress);
  verdict.taken = verdict.known && at.viewableAtPress && input.pressAt - since >= ButtonFocus::kArmDelay;
  verdict.shown = at.viewableAtPress ? input.pressAt - shownFrom : 0.0;
  verdict.keys = input.pressAt - input.keysBeforePress;
  verdict.restartAt = verdict.taken ? restartAt : verdict.known ? input.pressAt : input.now;
  return verdict;
}

bool BeginButtonFocus(ButtonFocus& focus, bool appearing, const PlatformState& platform) {
  const FrameInput& input = Input();
  const double now = ImGui::GetTime();
  // A window system that stamps its events judges by the moments it gives.
  const InputMoments* stamped = platform.own && platform.input && platform.input->stamped ? platform.input : nullptr;
  // The window itself or its child windows; a question box opened from it
  // is a window of its own and takes its keys alone.
  const bool interfaceFocused =
      ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows | ImGuiFocusedFlags_NoPopupHierarchy);
  const bool shown = !platform.own || platform.viewable;
  const bool keys = interfaceFocused && (!platform.own || platform.focused);
  if (appearing) {
    focus.mFocused = 0;
    focus.mOrder.clear();
    focus.mShownSince = now;
    focus.mKeysSince = now;
    focus.mPressTaken = false;
  }
  if (stamped && (appearing || focus.mRestartPending)) focus.mRestartAt = focus.mKeysAt = stamped->now;
  focus.mRestartPending = false;
  // Not to be seen yet (or no more), or out of sight since the last frame:
  // the delay starts once it can be seen.
  if (!shown || !focus.mHadShown || platform.seen != focus.mSeen) focus.mShownSince = now;
  focus.mSeen = platform.seen;
  bool taken = false;
  if (keys && !focus.mHadKeys) {
    focus.mKeysSince = now;
    if (stamped) focus.mKeysAt = stamped->now;
  }
  focus.mHadShown = shown;
  focus.mHadKeys = keys;
  if (ImGui::IsMouseClicked(0) &&
      ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows | ImGuiHoveredFlags_NoPopupHierarchy)) {
    // A press on this window: taken when the window had been shown, with no
    // key in the client, for the delay before the button went down; one not
    // taken starts the delay again.
    if (stamped) {
      // What stood when the button went down, by the server's order of
      // events: a change that came after the press does not count against it.
      const PressVerdict verdict = JudgeStampedPress(*stamped, platform.moments, focus.mRestartAt);
      focus.mPressTaken = verdict.taken;
      focus.mRestartAt = verdict.restartAt;
      LogPress(verdict.taken, verdict.known, verdict.shown, verdict.keys);
    } else {
      const double since = std::max(focus.mShownSince, input.keysBefore);
      const bool sent = platform.own && platform.input && platform.input->pressSent;
      focus.mPressTaken = shown && !sent && input.mouseDown - since >= ButtonFocus::kArmDelay;
      LogPress(focus.mPressTaken, true, input.mouseDown - focus.mShownSince, input.mouseDown - input.keysBefore);
      if (!focus.mPressTaken) focus.mShownSince = input.mouseDown;
    }
    taken = focus.mPressTaken;
  }
  if (stamped) {
    // Each key that went down since the last frame came a second after the
    // window took the keyboard and after any key before it.
    focus.mKeysArmed = keys && stamped->keyDown && stamped->keysKnown &&
                       stamped->keyAt - focus.mKeysAt >= ButtonFocus::kArmDelay &&
                       stamped->keyQuiet >= ButtonFocus::kArmDelay;
  } else {
    focus.mKeysArmed = keys && now - std::max(focus.mKeysSince, input.keysBefore) >= ButtonFocus::kArmDelay;
  }
  focus.mDrawing.clear();
  focus.mActivate = 0;
  focus.mEscape = false;
  focus.mStartNext = false;
  // Keys that come before the window is armed move nothing.
  if (focus.mKeysArmed) TakeKeys(focus);
  Scopes().push_back(&focus);
  return taken;
}

void RestartButtonFocus(ButtonFocus& focus) {
  focus.mFocused = 0;
  focus.mShownSince = ImGui::GetTime();
  focus.mKeysSince = ImGui::GetTime();
  focus.mPressTaken = false;
  focus.mRestartPending = true;
}

void EndButtonFocus() {
  if (Scopes().empty()) return;
  ButtonFocus& focus = *Scopes().back();
  Scopes().pop_back();
  focus.mOrder.swap(focus.mDrawing);
  focus.mDrawing.clear();
  if (std::find(focus.mOrder.begin(), focus.mOrder.end(), focus.mFocused) == focus.mOrder.end()) {
    focus.mFocused = 0;
  }
}

ButtonFocus* CurrentButtonFocus() { return Scopes().empty() ? nullptr : Scopes().back(); }

ButtonFocusResult TakeButton(ImGuiID id, bool mousePressed) {
  ButtonFocusResult result;
  ButtonFocus* focus = CurrentButtonFocus();
  if (!focus) {
    result.mPressed = mousePressed;
    return result;
  }
  focus->mDrawing.push_back(id);
  if (focus->mStartNext) {
    focus->mStart = id;
    focus->mStartNext = false;
  }
  result.mPressed = (mousePressed && focus->mPressTaken) || (focus->mActivate != 0 && focus->mActivate == id);
  result.mRing = focus->mFocused == id;
  return result;
}

}  // namespace farhand
}  // namespace vuri
