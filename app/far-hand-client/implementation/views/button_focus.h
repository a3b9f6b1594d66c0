#pragma once

// The keyboard focus of the client's buttons and the guard that keeps a
// window from taking a press it was not meant to have.
//
// Each window of the view kit keeps a ButtonFocus in its WindowState. While
// the window is drawn (between Begin and End) it is the current focus scope:
// every button drawn registers there, in drawing order.
//
// Keys (only in the window that has the keyboard focus, see the guard):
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
// The guard, which keeps typing or clicking meant for another program from
// answering a window that came up under it:
// - the mouse: a press counts when the window could be seen (its platform
//   window mapped, not iconified and not fully covered by other windows,
//   focused or not) for kArmDelay seconds before the button went down, with
//   no key pressed in the client meanwhile; the delay starts again each time
//   the window comes to be seen again and each time what covers it changes
//   while it can be seen (any part of it covered or uncovered by another
//   window or the monitors' edge, the window moved or resized: a popup over
//   its answers that the first press of a double click closes), and a press
//   on the window that is not taken starts it again too, so a series of
//   quick clicks, or a double click, never answers. A press taken on a window that took no input gives it the
//   keyboard (the platform windows do that); a press not taken gives it
//   nothing;
// - the keyboard: keys count only in a window that holds the keyboard (its
//   platform window's focus, which only the person gives it, and the
//   interface's) and only once it has held it for kArmDelay seconds with no
//   key pressed meanwhile (each key starts the delay again). Keys that come
//   before move nothing: neither the focus nor a press.
//
// Each rule judges by when the input happened, not by when a frame came to
// see it: a window system that stamps its events (InputMoments) gives the
// moment a button or key went down and what stood on the screen then, in the
// server's order of events, so an interface held up between a press and its
// frame never turns an early press into a late one, and a change that came
// after a press (a window manager raising the window for it) does not count
// against that press. Where a moment is not known, the press or key is not
// taken. Without such a window system, the interface's clock
// (ImGui::GetTime()) and the frames serve. GUI thread only.

#include <vector>

#include <imgui.h>

#include "app/far-hand-client/implementation/gui/input_moments.h"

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
  double mShownSince = 0.0;       // came to be seen last, or a press on it refused last
  unsigned mSeen = 0;             // the platform window's count of times it came to be seen
  double mKeysSince = 0.0;        // took the keyboard focus last
  bool mHadShown = false;
  bool mHadKeys = false;
  bool mKeysArmed = false;        // takes keys in this frame
  bool mPressTaken = false;       // the last press of the left button on the window counts
  // On a stamped window system: when the window appeared or a press on it
  // was refused last, and when it took the keyboard; the client's clock.
  double mRestartAt = kNeverMoment;
  double mKeysAt = kNeverMoment;
  bool mRestartPending = false;   // RestartButtonFocus asked; done in the next frame
};

// What the window system tells of a kit window's platform window.
struct PlatformState {
  bool own = false;      // the window has a platform window of its own
  bool viewable = false;  // it can be seen: mapped, not iconified, not fully covered
  unsigned seen = 0;      // how many times it came to be seen or what covers it changed
  bool focused = false;   // it holds the window system's keyboard focus (and takes input)
  // A window system that stamps its events: the frame's input (shared by
  // every window) and what it tells of this window; null for none.
  const InputMoments* input = nullptr;
  WindowMoments moments;
};

// The guard's rule for a press of the first button on a window system that
// stamps its events: `input` tells of the press, `at` what stood for the
// window when it went down, `restartAt` when the window appeared or a press
// on it was refused last. A press is taken when its moment and what stood
// then are known, the window could be seen then, and it went down
// kArmDelay after the latest of: the window coming into sight as it then
// stood, `restartAt` and the last key in the client before it.
struct PressVerdict {
  bool known = false;  // the press's moment and what stood then are known
  bool taken = false;
  double shown = 0.0;  // how long the window had been in sight at the press
  double keys = 0.0;   // how long before the press the last key was
  // The new restart moment: the press when it is refused (the frame's
  // moment when that is not known), else `restartAt` as it was.
  double restartAt = kNeverMoment;
};
PressVerdict JudgeStampedPress(const InputMoments& input, const WindowMoments& at, double restartAt);

// Starts the window's frame and makes `focus` the current scope: `appearing`
// (the window opens in this frame) forgets the focused button and starts
// both delays; a window with a platform window of its own counts as shown
// only while that is viewable, and takes keys only while it has the window
// system's focus as well as the interface's. Call right after the window is
// begun. True when a press on the window was taken in this frame.
bool BeginButtonFocus(ButtonFocus& focus, bool appearing, const PlatformState& platform);
// Forgets the focused button and starts the guard's delays again, as when
// the window appears: for a window that stays open but now asks something
// else.
void RestartButtonFocus(ButtonFocus& focus);
// Ends the scope begun last.
void EndButtonFocus();
// The current scope, or null outside every kit window.
ButtonFocus* CurrentButtonFocus();

// For a button being drawn in the current scope (none: nothing happens):
// registers `id` and tells whether the focus ring shows on it, and filters
// its press: `mousePressed` counts only when the press of the button that
// led to it was taken; the keyboard's press is added.
struct ButtonFocusResult {
  bool mPressed = false;
  bool mRing = false;
};
ButtonFocusResult TakeButton(ImGuiID id, bool mousePressed);

// Whether any key but a modifier (Shift, Control, Alt, Super) went down, was
// held or came up in this frame (keys of every platform window reach the one
// interface context, by their GLFW codes).
bool AnyKeyActivity();

}  // namespace farhand
}  // namespace vuri
