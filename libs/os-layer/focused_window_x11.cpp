#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "libs/os-layer/focused_window.h"
#include "libs/os-layer/x11_connection.h"

namespace vuri::os {

std::string FocusedWindowClassName(const std::string& x_display) {
  auto connection = x11::Connection::Open(x_display);
  if (!connection) return {};
  Display* display = connection->display();
  const Window window = x11::WindowProperty(display, connection->root(), "_NET_ACTIVE_WINDOW");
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
