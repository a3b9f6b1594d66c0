#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "libs/os-layer/focused_window.h"
#include "libs/os-layer/x11_connection.h"

namespace vuri::os {
namespace {

// The window named by the root's _NET_ACTIVE_WINDOW; None when unset.
Window ActiveWindowOfRoot(Display* display, Window root) {
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
  if (active == None) return None;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, root, active, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) !=
          Success ||
      data == nullptr) {
    return None;
  }
  Window window = None;
  if (type == XA_WINDOW && format == 32 && count == 1) {
    window = static_cast<Window>(*reinterpret_cast<const unsigned long*>(data));  // 32-bit items come as long
  }
  XFree(data);
  return window;
}

}  // namespace

std::string FocusedWindowClassName(const std::string& x_display) {
  auto connection = x11::Connection::Open(x_display);
  if (!connection) return {};
  Display* display = connection->display();
  const Window window = ActiveWindowOfRoot(display, connection->root());
  if (window == None) return {};
  // The window may have gone since the window manager named it: its error is
  // caught here, not reported by the process-wide handler.
  x11::ErrorTrap trap(display, false);
  XClassHint hint{};
  std::string name;
  if (XGetClassHint(display, window, &hint) != 0) {
    if (hint.res_class) name = hint.res_class;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  }
  if (trap.Finish() != Success) return {};
  return name;
}

}  // namespace vuri::os
