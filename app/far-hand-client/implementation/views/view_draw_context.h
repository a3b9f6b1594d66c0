#pragma once

// The kit every view draws with: the client's fonts, windows without the
// interface's own title bar but with a title bar of the client's look
// (dark blue band, white title, icon buttons), and the client's buttons.
// Each view owns one; GUI thread only, inside a frame.

#include <cstdint>
#include <functional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/far-hand-client/implementation/gui/focus_policy.h"
#include "app/far-hand-client/implementation/views/button_focus.h"
#include "app/far-hand-client/implementation/views/fonts.h"
#include "app/far-hand-client/implementation/views/vuri_buttons.h"

namespace vuri {
namespace farhand {

struct AppContext;
class EventSystem;
class Window;

// Bits of BeginWindow's result.
enum WindowResult : std::int32_t {
  kWindowMinimised = 1,
  kWindowMaximiseRequested = 2,
  kWindowRestoreRequested = 4,
  kWindowClosed = 8,
  kWindowGainedFocus = 16,
  kWindowLostFocus = 32,
};

// What a view remembers about its window between frames; all zero at start.
struct WindowState {
  bool mMaximized = false;
  bool mMaximizeRequested = false;
  bool mRestoreRequested = false;
  bool mMinimized = false;
  ImVec2 mSavedPos;
  ImVec2 mSavedSize;
  ImVec2 mLastPos;
  ImVec2 mLastSize;
  bool mFocused = false;
  bool mShownOnce = false;
  bool mFocusedOnce = false;
  float mTitleWidthLimit = 0.0f;
  bool mTitleWidthLimitOn = false;
  void* mPlatformHandle = nullptr;
  // Who opens the window at its next show (taken by that show): the view says
  // so when a person's act opened it; every other show is the client's own.
  FocusPolicy::Opener mOpener = FocusPolicy::Opener::kClient;
  // The keyboard focus among the window's buttons and their press guard.
  ButtonFocus mButtons;
};

class ViewDrawContext {
 public:
  explicit ViewDrawContext(AppContext& context);
  ViewDrawContext(Window& window, const FontList& fonts, EventSystem& events);

  // The first registered font with `key`, or the interface's default font.
  void PushFont(const FontKey& key);
  void PopFont();

  // The main monitor's work area: where the window system says, or the main
  // viewport's work area when it gives none. Windows open there but may be
  // moved anywhere on the screen.
  ImRect MainWorkArea() const;
  // Centres the next window, when it appears, in the main monitor's work
  // area.
  void CenterNextWindowOnMonitor(const ImVec2& size);
  // Centres the next window, when it appears, over the window being drawn
  // (the window a question box asks about) when windows have platform
  // windows of their own, otherwise in the main viewport; on the main
  // monitor when that has no position yet.
  void CenterNextWindow(const ImVec2& size);

  using Content = std::function<void()>;
  // Kind 0: a fixed-size window with minimise and close; kind 3: a fixed-size
  // modal popup with close only (drawn only while open), whose platform
  // window belongs to the window it is drawn in. Returns WindowResult bits.
  std::int32_t BeginWindow(std::int32_t kind, const std::string& id, const std::string& title, float width,
                           float height, WindowState& state, bool ownPlatformWindow, const Content& content,
                           ImGuiCond sizeCondition);
  std::int32_t BeginDialogWindow(const std::string& id, const std::string& title, float width, float height,
                                 WindowState& state, bool ownPlatformWindow, const Content& content,
                                 ImGuiCond sizeCondition) {
    return BeginWindow(0, id, title, width, height, state, ownPlatformWindow, content, sizeCondition);
  }
  std::int32_t BeginMessageBoxWindow(const std::string& id, const std::string& title, float width, float height,
                                     WindowState& state, bool ownPlatformWindow, const Content& content) {
    return BeginWindow(3, id, title, width, height, state, ownPlatformWindow, content, ImGuiCond_Appearing);
  }

  // Draws a pill button at the cursor; true when pressed. `id`, when not
  // empty, identifies the button instead of its label.
  bool DrawButton(const std::string& label, bool accent, std::int32_t mode, VuriButtons::ButtonSize size,
                  const std::string& id = std::string());
  ImVec2 CalcButtonSize(const std::string& label, VuriButtons::ButtonSize size) const;
  // The next button drawn in this window is where the first keyboard move
  // lands (the choice that changes nothing); otherwise the first button.
  void NextButtonStartsKeyboardFocus();
  // The window asks something new on the client's own: its platform window
  // gives up the keyboard until the next click on it that the guard takes.
  void ReleaseKeyboard(const WindowState& state);

  // Whether a press of the pointer is held in the interface: a button down,
  // or the item it made active still waiting for its release. Meanwhile no
  // window takes the interface's focus (one that appears, is raised or
  // holds the platform focus takes it once the press is let go): focusing
  // another window would drop the press, and its release would act on
  // nothing.
  static bool PressHeld();
  // Closes the question box being drawn; the window under it gets the
  // interface's focus back unless a press is held (PressHeld).
  static void CloseCurrentBox();

  // Width of the title bar's buttons of a window of `kind`: close, and
  // minimise unless it is a question box (kind 3), and maximise when the
  // window has one.
  static float TitleBarButtonsWidth(std::int32_t kind, bool maximise);

 private:
  std::int32_t DrawTitleBar(std::int32_t kind, const std::string& title, float width, WindowState& state,
                            bool ownPlatformWindow);
  // Draws the title, cut with "..." to the state's width limit when that is
  // on (the whole title then shows as a tooltip); returns its width plus 8.
  float DrawTitleText(const std::string& title, const WindowState& state);
  void DrawContent(WindowState& state, bool ownPlatformWindow, const Content& content);
  std::int32_t SyncPlatformWindow(WindowState& state, bool visible);

  Window& mWindow;
  const FontList& mFonts;
  EventSystem& mEvents;
};

}  // namespace farhand
}  // namespace vuri
