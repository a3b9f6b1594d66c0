#pragma once

// The platform windows of the client's interface windows.
//
// The interface library as packaged (1.86) has no platform windows of its
// own, so the client builds them on what the library has: its one interface
// context lays its windows out on the X screen itself (the display size is
// the screen's, an interface window's position is its place on the screen),
// and each top-level interface window that the view kit opens with its own
// platform handling (the dialogs, the question boxes) gets an undecorated
// GLFW window of its own. Where a platform window stands, the X server
// says: the interface window follows its platform window to wherever the
// server reports it (moved by a window manager, by the person through the
// manager, by another program), and a move of the interface window's own (a
// drag of its title bar, a window placed as it opens) is asked of the
// server. After
// each frame, the draw lists of that interface window and its child windows
// are drawn into its platform window, with an OpenGL context that shares the
// hidden host window's objects (the font atlas, the card pictures). Windows
// without a platform window of their own (tooltips) are drawn into those they
// overlap. Input from every platform window goes to the one interface
// context: the pointer in screen coordinates, buttons, wheel, keys and
// characters; buttons, keys and characters in the order the X server
// stamped them (PressFrames). A platform window that no view asked for in a frame is hidden;
// when it held the keyboard focus, the focus goes back to the window that had
// it before the client took it. Which window takes the focus when shown, and
// where it goes back, is the FocusPolicy's to say.
//
// Main thread only, inside the GUI context's frame.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/far-hand-client/implementation/gui/focus_policy.h"
#include "app/far-hand-client/implementation/gui/input_moments.h"
#include "app/far-hand-client/implementation/gui/platform_input.h"
#include "app/far-hand-client/implementation/gui/screen_areas.h"

struct GLFWwindow;
struct ImDrawData;

namespace vuri {
namespace os::x11 {
class Connection;
}
namespace farhand {

class CoverWatchX11;
struct WindowCover;

class PlatformWindows {
 public:
  // `host`: the hidden window whose OpenGL context the platform windows share.
  explicit PlatformWindows(GLFWwindow* host);
  // Destroys every platform window (the host stays).
  ~PlatformWindows();
  PlatformWindows(const PlatformWindows&) = delete;
  PlatformWindows& operator=(const PlatformWindows&) = delete;

  // The platform window of interface window `id` (created hidden on first
  // use), marked as in use for this frame; it takes `title` as its name.
  GLFWwindow* Attach(std::uint32_t id, const std::string& title);
  // The platform window of interface window `id`, or null; not marked.
  GLFWwindow* FindById(std::uint32_t id) const;
  // Makes `window` a dialog window transient for `owner` (none when null).
  void SetOwner(GLFWwindow* window, GLFWwindow* owner);
  // Whether the window is shown, or asked to be shown in this frame.
  bool IsShown(GLFWwindow* window) const;
  // Shows the window after this frame, remembering who had the keyboard
  // focus. It takes the focus only when `opener` is the person
  // (FocusPolicy); one the client shows on its own takes no input and is
  // kept above the other programs' windows without the focus.
  void Show(GLFWwindow* window, FocusPolicy::Opener opener);
  // A press on the window that its guard took: a window that takes no
  // input takes it from now on and gets the keyboard focus once the
  // buttons are up.
  void TakeKeyboard(GLFWwindow* window);
  // The window takes no input again (as one the client shows on its own);
  // a focus it holds goes back as when it is hidden (FocusTarget).
  void ReleaseKeyboard(GLFWwindow* window);
  // Whether the window can be seen: mapped, not iconified and not fully
  // covered, as the events tell (WindowFacts, WindowCover).
  bool IsOnScreen(GLFWwindow* window) const;
  // How many times the window came to be seen or what covers it changed
  // (WindowFacts::seen).
  unsigned SeenCount(GLFWwindow* window) const;
  // The interface window's rectangle at the end of a frame: the window is
  // asked to move and size there when the interface moved it itself, i.e.
  // when that differs both from what it was last asked and from where the
  // interface followed the server's report (see FollowPlaces).
  void SetRect(GLFWwindow* window, int x, int y, int width, int height);
  bool GetRect(GLFWwindow* window, int& x, int& y, int& width, int& height) const;
  // Whether the window holds the keyboard: it has the window system's focus
  // and takes input.
  bool IsFocused(GLFWwindow* window) const;
  bool IsIconified(GLFWwindow* window) const;
  void Iconify(GLFWwindow* window);
  // True once per close request of the window system.
  bool TakeCloseRequest(GLFWwindow* window);

  // Waits until the toolkit's connection has events, or until our own
  // connection brings a change that a frame must see (a window of ours
  // mapped, covered, focused, the screen's layout); the other events of our
  // own connection are taken meanwhile, when they come, so that a change's
  // moment is known without a frame. False without a connection of our own:
  // the toolkit's wait serves.
  bool WaitForEvents();
  // Wakes WaitForEvents (and the toolkit's own wait) for a frame; callable
  // from any thread.
  void Wake();
  // After each frame: whether a press is held in the interface. While one
  // is, frames come at most at the screen's refresh rate (FrameInterval),
  // however fast events come; with no event, WaitForEvents asks the server
  // each interval whether the button is still down, and a frame follows
  // only when it is not (a release the client never saw).
  void PaceFrames(bool held);
  bool Pacing() const { return pacing_; }
  // The seconds between two frames at the screen's refresh rate.
  double FrameSeconds() const { return FrameInterval(layout_.refreshRate); }

  // After the back-end's new frame and before the interface's: the display
  // becomes the X screen, the main viewport's work area the main monitor's,
  // and the pointer and buttons come from the platform window under the
  // pointer (or the one holding a press).
  void UpdateInput();
  // After the interface rendered its frame: draws every platform window in
  // use, hides the others. The host's context is current again afterwards.
  void Render(ImDrawData* data);

  // When this frame's input happened, by the X server's stamps carried to
  // the client's clock (see input_moments.h); stamped only with a
  // connection of our own and the input extension's raw presses.
  const InputMoments& FrameMoments() const { return input_->FrameMoments(); }
  // What stood for `window` when the frame's press went down.
  WindowMoments Moments(GLFWwindow* window) const;

  // The main monitor's work area as last read (the monitor the host window
  // lies on).
  const ScreenRect& MainWorkArea() const { return mainWorkArea_; }

 private:
  struct Entry;
  Entry* Find(GLFWwindow* window) const;
  void ShowNow(Entry* entry);
  // Our platform window that is, or lies in, the top-level window `top`.
  GLFWwindow* WindowUnder(unsigned long top) const;
  // Hides the windows and withdraws them from the window manager, so that
  // an iconified window is not left in its task list; when one of them has
  // the keyboard focus, it goes back first (FocusTarget).
  void HideAll(const std::vector<Entry*>& going);
  void Hide(Entry& entry);
  // Where the focus goes when `from` goes with `going`
  // (FocusPolicy::FocusTarget over our windows); 0 for none.
  unsigned long FocusTarget(const Entry& from, const std::vector<Entry*>& going) const;
  bool IsOurs(unsigned long window) const;
  // Reads our own connection's events: a window another program destroyed
  // is marked and made anew when a view asks for it again; each window's
  // map state, focus, size and window manager state are kept from them, and
  // a change of the screen's monitors, size or work area, or of the host
  // window's place, marks the screen layout for reading again. A frame with
  // no such event asks the X server nothing of these.
  void TakeWindowEvents();
  // The screen layout and the host window's rectangle, read again when an
  // event marked them (always without a connection of our own).
  void RefreshScreenLayout();
  // Gives each shown window what covers it, when the screen's top-level
  // windows, ours or the monitors changed since the last time.
  void UpdateCovers();
  // A question the client showed on its own a moment ago that the window it
  // asks about covers (`cover` leaves that window out; with `tooltips` left
  // out instead, it differs): the window manager is asked once to raise it
  // (activation, which also focuses it; it still takes no input from the
  // person until a click on it that its guard takes).
  void RaiseAboveOwner(Entry& entry, const WindowCover& cover, const std::vector<unsigned long>& tooltips);
  // Without a window manager the window mapped last stands on top: the
  // shown questions that `owner` (just mapped) is asked about are raised
  // above it again.
  void RaiseOwned(const Entry& owner);
  // The screen layout, the covers and the moments each window's `seen`
  // count went up, brought up to the events read so far: at the end of a
  // batch of events, and before a raw press, which sees them as they stand.
  void FlushCovers();
  // Notes the moment (the client's clock, read after the event that caused
  // it) of each change of a window's `seen` count.
  void StampSeen();
  // A raw press (`down`) or release of the first button stamped `time`, in
  // the server's order among our connection's events: keeps what stood for
  // each window then, its place included.
  void NoteRawPress(unsigned long time, bool down);
  // Where each window stands on the screen, from the events read so far:
  // its top-level window's rectangle (WindowCover's, kept from the root's
  // substructure events) and its own place within that (asked of the
  // server when it is reparented or moved within its frame).
  void UpdatePlaces();
  // Before the interface's frame: each interface window with a platform
  // window of its own is put where that stood at the press (or release)
  // this frame hands, else where the server last said it stands, when that
  // changed since it was last put.
  void FollowPlaces();
  // Whether the raw press (`down`) or release stamped `time` was read on our
  // connection. It is there by now unless read later than the toolkit read
  // the core event: it is then waited for once (a round trip).
  bool ReadRaw(unsigned long time, bool down);
  // Takes the events of our own connection outside a frame; true when a
  // frame must see what they changed.
  bool TakeOwnEvents();
  // Whether (x, y) on the screen lies in the interface window that platform
  // window `window` draws (where it stands now); true for a window that is
  // not ours or draws none.
  bool InItsInterfaceWindow(const void* window, float x, float y) const;
  // A window manager's synthetic answer about our window `window`: its size
  // is asked of the server (ReadSize) once the batch of events is read.
  void MarkSizeUnknown(unsigned long window);
  // Asks the server the size of `entry`'s window (its size as the window's
  // facts and place keep it).
  void ReadSize(Entry& entry);
  // Reads the window manager's state of `entry`'s window: whether it is iconic.
  void ReadIconic(Entry& entry);
  // Asks the X server which window has the focus and marks ours accordingly.
  void ReadFocus();
  // Drops what refers to `entry`, which is about to go.
  void Forget(const Entry& entry);
  static void OnKey(GLFWwindow* window, int key, int scancode, int action, int mods);
  static void OnChar(GLFWwindow* window, unsigned int codepoint);
  // A close request of the window system: the person's act in the client.
  static void OnClose(GLFWwindow* window);
  // Once the button of a press on `window` is up, what FocusPolicy says:
  // without a window manager nobody else focuses a window that takes input,
  // and a window that takes no input gets the keyboard only from a press
  // its guard took. Where the focus is the root, the window under the
  // pointer holds it for the X server; taken while the button is down, the
  // toolkit would see that window lose it and let the button go, ending a
  // drag of the title bar as it starts.
  void FocusAfterPress(GLFWwindow* window);
  // Maps again each window in use and shown that was unmapped since the last
  // frame without being iconified, so that a window its view draws does not
  // stay off the screen until the view skips it and shows it anew.
  void MapAgainIfWithdrawn();
  // Button events, keys and characters wait in the input's queue for the
  // frame that hands them (TakeFrameButtons), with their stamps and places.
  static void OnMouseButton(GLFWwindow* window, int button, int action, int mods);
  // Hands this frame's button events, keys and characters to the
  // interface, and where the pointer is seen; false when the pointer is to
  // be read from the server.
  bool TakeFrameButtons();

  GLFWwindow* host_;
  std::vector<std::unique_ptr<Entry>> entries_;
  GLFWwindow* pressed_ = nullptr;  // holds the pointer while a button is down
  ScreenRect mainWorkArea_;
  ScreenLayout layout_;
  ScreenRect hostRect_;
  bool layoutStale_ = true;
  bool layoutRead_ = false;
  // Wake() writes to it, WaitForEvents waits on it: the toolkit's own
  // wake-up is a pipe of its own, which no interface gives.
  int wake_[2] = {-1, -1};  // the layout was read again since WaitForEvents last looked
  // A press is held: frames are paced (PaceFrames), the last one ended at
  // `lastFrameAt_` (InputNow).
  bool pacing_ = false;
  double lastFrameAt_ = 0.0;
  // Sleeps, while frames are paced, until a frame interval has passed since
  // the last frame; then true: a frame is due.
  bool FrameDue();
  bool focusStale_ = false;
  bool coverStale_ = true;
  // What the connection of our own listens for on the root window.
  unsigned long workareaAtom_ = 0;
  unsigned long currentDesktopAtom_ = 0;
  unsigned long wmStateAtom_ = 0;
  int randrEventBase_ = -1;
  FocusPolicy policy_;
  // Other programs' windows that had the focus when ours appeared, latest last.
  std::vector<unsigned long> focusHistory_;
  // A connection of our own for the focus: its errors (a window that went
  // away) are trapped instead of ending the process.
  std::unique_ptr<os::x11::Connection> focus_;
  // The screen's top-level windows on that connection, for what covers ours.
  std::unique_ptr<CoverWatchX11> cover_;

  // The person's input on its way to the interface: stamped, queued, handed
  // frame by frame.
  std::unique_ptr<PlatformInput> input_;
};

}  // namespace farhand
}  // namespace vuri
