#include "libs/os-layer/testing/x_test_client.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <thread>

namespace vuri::os::testing {

XTestClient::~XTestClient() {
  if (!display_) return;
  if (cursor_) XFreeCursor(display_, cursor_);
  if (window_) XDestroyWindow(display_, window_);
  for (Window window : cursor_windows_) XDestroyWindow(display_, window);
  for (Cursor cursor : window_cursors_) XFreeCursor(display_, cursor);
  XCloseDisplay(display_);
}

bool XTestClient::Open(const std::string& x_display) {
  display_ = XOpenDisplay(x_display.c_str());
  return display_ != nullptr;
}

void XTestClient::PaintRoot(int x, int y, int width, int height, const std::function<std::uint32_t(int, int)>& color) {
  const int screen = DefaultScreen(display_);
  XImage* image = XCreateImage(display_, DefaultVisual(display_, screen), DefaultDepth(display_, screen), ZPixmap, 0,
                               nullptr, width, height, 32, 0);
  image->data = static_cast<char*>(malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) XPutPixel(image, c, r, color(x + c, y + r));
  }
  GC gc = XCreateGC(display_, DefaultRootWindow(display_), 0, nullptr);
  XPutImage(display_, DefaultRootWindow(display_), gc, image, 0, 0, x, y, width, height);
  XFreeGC(display_, gc);
  XDestroyImage(image);
  XSync(display_, False);
}

// An override-redirect window over the root rectangle, mapped and viewable;
// 0 when it did not become viewable within five seconds.
Window XTestClient::MapWindow(int x, int y, int width, int height, long event_mask, Cursor cursor) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.event_mask = event_mask;
  attributes.cursor = cursor;
  const unsigned long fields = CWOverrideRedirect | CWEventMask | (cursor ? CWCursor : 0);
  const Window window = XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, fields, &attributes);
  XMapRaised(display_, window);
  XSync(display_, False);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  XWindowAttributes state;
  while (XGetWindowAttributes(display_, window, &state) && state.map_state != IsViewable) {
    if (std::chrono::steady_clock::now() > deadline) {
      XDestroyWindow(display_, window);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return window;
}

bool XTestClient::OpenWindow(int x, int y, int width, int height) {
  window_ = MapWindow(x, y, width, height,
                      ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask, 0);
  if (!window_) return false;
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  XSync(display_, False);
  return true;
}

bool XTestClient::OpenCursorWindow(int x, int y, int width, int height, const std::vector<std::string>& rows,
                                   int hot_x, int hot_y, std::uint32_t fg_rgb, std::uint32_t bg_rgb) {
  const Cursor cursor = MakeCursor(rows, hot_x, hot_y, fg_rgb, bg_rgb);
  window_cursors_.push_back(cursor);
  const Window window = MapWindow(x, y, width, height, 0, cursor);
  if (!window) return false;
  cursor_windows_.push_back(window);
  return true;
}

void XTestClient::Pump() {
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    SeenEvent seen;
    seen.type = event.type;
    if (event.type == ButtonPress || event.type == ButtonRelease) {
      seen.button = event.xbutton.button;
      seen.root_x = event.xbutton.x_root;
      seen.root_y = event.xbutton.y_root;
      seen.state = event.xbutton.state;
    } else if (event.type == KeyPress || event.type == KeyRelease) {
      seen.keycode = event.xkey.keycode;
      seen.state = event.xkey.state;
      // The symbol the active group and the modifiers give, as a toolkit
      // would look it up.
      unsigned int modifiers = 0;
      XkbLookupKeySym(display_, event.xkey.keycode, event.xkey.state, &modifiers, &seen.keysym);
    } else {
      continue;
    }
    events_.push_back(seen);
  }
}

std::vector<SeenEvent> XTestClient::WaitEvents(std::size_t count, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    Pump();
    if (events_.size() >= count) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::min<long>(left, 50)));
  }
  return events_;
}

bool XTestClient::QueryPointer(int& x, int& y) {
  Window root_return, child;
  int wx, wy;
  unsigned mask;
  return XQueryPointer(display_, DefaultRootWindow(display_), &root_return, &child, &x, &y, &wx, &wy, &mask);
}

int XTestClient::KeysDown() {
  char keys[32];
  XQueryKeymap(display_, keys);
  int down = 0;
  for (char byte : keys) down += __builtin_popcount(static_cast<unsigned char>(byte));
  return down;
}

void XTestClient::ShowRootCursor(const std::vector<std::string>& rows, int hot_x, int hot_y, std::uint32_t fg_rgb,
                                 std::uint32_t bg_rgb) {
  if (cursor_) XFreeCursor(display_, cursor_);
  cursor_ = MakeCursor(rows, hot_x, hot_y, fg_rgb, bg_rgb);
  XDefineCursor(display_, DefaultRootWindow(display_), cursor_);
  XSync(display_, False);
}

Cursor XTestClient::MakeCursor(const std::vector<std::string>& rows, int hot_x, int hot_y, std::uint32_t fg_rgb,
                               std::uint32_t bg_rgb) {
  const int height = static_cast<int>(rows.size());
  const int width = static_cast<int>(rows.front().size());
  const int stride = (width + 7) / 8;
  std::vector<char> source(static_cast<std::size_t>(stride) * height), mask(source.size());
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const char cell = rows[r][c];
      const char bit = static_cast<char>(1 << (c % 8));  // bitmaps are least significant bit first
      if (cell != ' ') mask[r * stride + c / 8] |= bit;
      if (cell == '#') source[r * stride + c / 8] |= bit;
    }
  }
  Window root = DefaultRootWindow(display_);
  Pixmap source_map = XCreateBitmapFromData(display_, root, source.data(), width, height);
  Pixmap mask_map = XCreateBitmapFromData(display_, root, mask.data(), width, height);
  XColor fg{}, bg{};
  fg.red = static_cast<unsigned short>(((fg_rgb >> 16) & 0xff) * 257);
  fg.green = static_cast<unsigned short>(((fg_rgb >> 8) & 0xff) * 257);
  fg.blue = static_cast<unsigned short>((fg_rgb & 0xff) * 257);
  bg.red = static_cast<unsigned short>(((bg_rgb >> 16) & 0xff) * 257);
  bg.green = static_cast<unsigned short>(((bg_rgb >> 8) & 0xff) * 257);
  bg.blue = static_cast<unsigned short>((bg_rgb & 0xff) * 257);
  const Cursor cursor = XCreatePixmapCursor(display_, source_map, mask_map, &fg, &bg, static_cast<unsigned>(hot_x),
                                            static_cast<unsigned>(hot_y));
  XFreePixmap(display_, source_map);
  XFreePixmap(display_, mask_map);
  return cursor;
}

}  // namespace vuri::os::testing
