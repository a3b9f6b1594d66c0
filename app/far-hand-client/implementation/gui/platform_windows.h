#pragma once

// The platform windows of the client's interface windows.
//
// The interface library as packaged (1.86) has no platform windows of its
// own, so the client builds them on what the library has: its one interface
// context lays its windows out on the X screen itself (the display size is
// the screen's, an interface window's position is its place on the screen),
// and each top-level interface window that the view kit opens with its own
// platform handling (the dialogs, the question boxes) gets an undecorated
// GLFW window of its own, kept at the interface window's rectangle. After
// each frame, the draw lists of that interface window and its child windows
// are drawn into its platform window, with an OpenGL context that shares the
// hidden host window's objects (the font atlas, the card pictures). Windows
// without a platform window of their own (tooltips) are drawn into those they
// overlap. Input from every platform window goes to the one interface
// context: the pointer in screen coordinates, buttons, wheel, keys and
// characters. A platform window that no view asked for in a frame is hidden;
// when it held the keyboard focus, the focus goes back to the window that had
// it before the client took it.
//
// Main thread only, inside the GUI context's frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/far-hand-client/implementation/gui/screen_areas.h"

struct GLFWwindow;
struct ImDrawData;

namespace vuri {
namespace os::x11 {
class Connection;
}
namespace farhand {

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
  // Shows the window and gives it the keyboard focus, remembering who had it.
  void ShowAndFocus(GLFWwindow* window);
  // Moves and sizes the window when that differs from what it was last given.
  void SetRect(GLFWwindow* window, int x, int y, int width, int height);
  bool GetRect(GLFWwindow* window, int& x, int& y, int& width, int& height) const;
  bool IsFocused(GLFWwindow* window) const;
  bool IsIconified(GLFWwindow* window) const;
  void Iconify(GLFWwindow* window);
  // True once per close request of the window system.
  bool TakeCloseRequest(GLFWwindow* window);

  // After the back-end's new frame and before the interface's: the display
  // becomes the X screen, the main viewport's work area the main monitor's,
  // and the pointer and buttons come from the platform window under the
  // pointer (or the one holding a press).
  void UpdateInput();
  // After the interface rendered its frame: draws every platform window in
  // use, hides the others. The host's context is current again afterwards.
  void Render(ImDrawData* data);

  // The main monitor's work area as last read (the monitor the host window
  // lies on).
  const ScreenRect& MainWorkArea() const { return mainWorkArea_; }

 private:
  struct Entry;
  Entry* Find(GLFWwindow* window) const;
  void ShowNow(Entry* entry);
  // Our platform window that is, or lies in, the top-level window `top`.
  GLFWwindow* WindowUnder(unsigned long top) const;
  // Hides the window and withdraws it from the window manager, so that an
  // iconified window is not left in its task list.
  void Hide(Entry& entry);
  // Maps again each window in use and shown that was unmapped since the last
  // frame without being iconified, so that a window its view draws does not
  // stay off the screen until the view skips it and shows it anew.
  void MapAgainIfWithdrawn();
  static void MarkAsTooltip(GLFWwindow* window);
  void GiveFocusBack(unsigned long window);
  static void OnMouseButton(GLFWwindow* window, int button, int action, int mods);
  static void OnCursorPos(GLFWwindow* window, double x, double y);

  GLFWwindow* host_;
  std::vector<std::unique_ptr<Entry>> entries_;
  GLFWwindow* pressed_ = nullptr;  // holds the pointer while a button is down
  // The last pointer motion (window coordinates) and the press it led to
  // (screen coordinates), for the frame that takes the press.
  GLFWwindow* motionWindow_ = nullptr;
  ImVec2 motionAt_;
  ImVec2 pressAt_;
  bool pressPending_ = false;
  ScreenRect mainWorkArea_;
  // A connection of our own for the focus: its errors (a window that went
  // away) are trapped instead of ending the process.
  std::unique_ptr<os::x11::Connection> focus_;
};

}  // namespace farhand
}  // namespace vuri
