// A small Xlib client, independent of the backends under test: it paints the
// root window, shows a cursor, reads the pointer and the keyboard state, and
// owns a window that records the button and key events it receives.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vuri::os::testing {

struct SeenEvent {
  int type = 0;  // ButtonPress, ButtonRelease, KeyPress, KeyRelease
  unsigned button = 0;
  int root_x = 0, root_y = 0;
  unsigned keycode = 0;
  KeySym keysym = NoSymbol;  // from the event's keycode, group and modifiers
  unsigned state = 0;
};

class XTestClient {
 public:
  XTestClient() = default;
  ~XTestClient();
  XTestClient(const XTestClient&) = delete;
  XTestClient& operator=(const XTestClient&) = delete;

  bool Open(const std::string& x_display);
  Display* display() const { return display_; }

  // Paints root pixels: color(x, y) gives 0xRRGGBB for root coordinates.
  void PaintRoot(int x, int y, int width, int height, const std::function<std::uint32_t(int, int)>& color);
  // Creates and maps a top-level window over the root rectangle, gives it the
  // keyboard focus and waits until it is viewable. Its events are recorded.
  bool OpenWindow(int x, int y, int width, int height);
  // Waits (bounded) until `count` events of the window were recorded and
  // returns what was recorded.
  std::vector<SeenEvent> WaitEvents(std::size_t count, std::chrono::milliseconds limit);
  // The pointer in root coordinates (XQueryPointer).
  bool QueryPointer(int& x, int& y);
  // Number of keys the server reports as down (XQueryKeymap).
  int KeysDown();
  // Defines a bitmap cursor on the root window: `rows` of '#' (foreground),
  // '.' (background) and ' ' (transparent), all rows equally long.
  void ShowRootCursor(const std::vector<std::string>& rows, int hot_x, int hot_y, std::uint32_t fg_rgb,
                      std::uint32_t bg_rgb);
  // Creates and maps a top-level window over the root rectangle that shows
  // the bitmap cursor `rows` (as ShowRootCursor draws it) while the pointer
  // is over it, and waits until it is viewable. Its events are not recorded.
  bool OpenCursorWindow(int x, int y, int width, int height, const std::vector<std::string>& rows, int hot_x,
                        int hot_y, std::uint32_t fg_rgb, std::uint32_t bg_rgb);

 private:
  void Pump();
  Cursor MakeCursor(const std::vector<std::string>& rows, int hot_x, int hot_y, std::uint32_t fg_rgb,
                    std::uint32_t bg_rgb);
  Window MapWindow(int x, int y, int width, int height, long event_mask, Cursor cursor);

  Display* display_ = nullptr;
  Window window_ = 0;
  Cursor cursor_ = 0;
  std::vector<Window> cursor_windows_;
  std::vector<Cursor> window_cursors_;
  std::vector<SeenEvent> events_;
};

}  // namespace vuri::os::testing
