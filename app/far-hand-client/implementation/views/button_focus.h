#pragma once

// The keyboard focus of the client's buttons and the guard that keeps a
// window from taking a press it was not meant to have.
//
// Each window of the view kit keeps a ButtonFocus in its WindowState. While
// the window is drawn (between Begin and End) it is the current focus scope:
// every button drawn registers there, in drawing order.
//
// Keys (only in the window that has the interface's focus):
// - Tab, Right, Down, Page Down and End move the focus forward (End and
//   Page Down to the last button), Shift+Tab, Left, Up, Page Up and Home
//   back (Home and Page Up to the first); the first move from no focus lands
//   on the window's start button (the choice that changes nothing), whatever
//   key made it;
// - Return, keypad Enter and space press the focused button; Escape is
//   reported to the window (a question box takes it as its close button);
// - a press counts on the frame the key goes down, never on its release, so
//   a key pressed in another program and released here does nothing.
//
// The guard: a window takes no press, by mouse or key, until it has been
// shown and has held the focus for kArmDelay seconds with no key pressed in
// the client meanwhile (each key starts the delay again), so typing meant for
// another program never presses a button of a window that came up under it.
// A mouse press counts only when the button went down after that.
//
// Time is the interface's clock (ImGui::GetTime()). GUI thread only.

#include <vector>

#include <imgui.h>

namespace vuri {
namespace farhand {

struct ButtonFocus {
  static constexpr double kArmDelay = 1.0;

  std::vector<ImGuiID> mOrder;    // the window's buttons in the last frame
  std::vector<ImGuiID> mDrawing;  // those drawn so far in this frame
  ImGuiID mFocused = 0;           // the focused button, 0 for none
  ImGuiID mStart = 0;             // where the first move lands; 0 for the first button
  bool mStartNext = false;        // the next button drawn is the start button
  ImGuiID mActivate = 0;          // pressed by the keyboard in this frame
  bool mEscape = false;           // Escape went down in this frame (and counts)
  double mArmedSince = 0.0;       // shown or focused last
  bool mHadFocus = false;
  bool mHadInterfaceFocus = false;
  bool mArmed = false;            // this frame
};

// Starts the window's frame and makes `focus` the current scope: `appearing`
// (the window opens in this frame) forgets the focused button and starts the
// guard's delay, as does a gain of `platformFocused` (the window system's
// focus of the window's own platform window; false without one) or of the
// interface's focus. Call right after the window is begun.
void BeginButtonFocus(ButtonFocus& focus, bool appearing, bool platformFocused);
// Forgets the focused button and starts the guard's delay again, as when the
// window appears: for a window that stays open but now asks something else.
void RestartButtonFocus(ButtonFocus& focus);
// Ends the scope begun last.
void EndButtonFocus();
// The current scope, or null outside every kit window.
ButtonFocus* CurrentButtonFocus();

// For a button being drawn in the current scope (none: nothing happens):
// registers `id` and tells whether the focus ring shows on it, and filters
// its press: `mousePressed` counts only when the guard allows it; the
// keyboard's press is added.
struct ButtonFocusResult {
  bool mPressed = false;
  bool mRing = false;
};
ButtonFocusResult TakeButton(ImGuiID id, bool mousePressed);

// Whether any key went down, was held or came up in this frame (keys of
// every platform window reach the one interface context).
bool AnyKeyActivity();

}  // namespace farhand
}  // namespace vuri
