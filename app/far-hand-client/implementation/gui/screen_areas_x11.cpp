// The screen layout as the X server and the window manager give it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "app/far-hand-client/implementation/gui/screen_areas.h"
#include "libs/os-layer/x11_connection.h"

namespace vuri {
namespace farhand {
namespace {

// The 32-bit items of a CARDINAL property of the root window; empty when it is absent.
std::vector<long> RootCardinals(Display* display, const char* name, long count) {
  std::vector<long> items;
  const Atom atom = XInternAtom(display, name, True);
  if (atom == None) return items;
  Atom type = None;
  int format = 0;
  unsigned long got = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, count, False, XA_CARDINAL, &type, &format,
                         &got, &after, &data) == Success &&
      data) {
    if (format == 32) {
      const long* values = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as long
      items.assign(values, values + got);
    }
    XFree(data);
  }
  return items;
}

}  // namespace

ScreenLayout ReadScreenLayout(void* native) {
  Display* display = static_cast<Display*>(native);
  ScreenLayout layout;
  if (!display) return layout;
  const int screen = DefaultScreen(display);
  layout.screen = ScreenRect{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  for (const os::x11::Monitor& m : os::x11::ListMonitors(display)) {
    if (m.width > 0 && m.height > 0) layout.monitors.push_back(ScreenRect{m.x, m.y, m.width, m.height});
  }
  if (layout.monitors.empty()) layout.monitors.push_back(layout.screen);
  // _NET_WORKAREA holds one rectangle per desktop; the current desktop's counts.
  const std::vector<long> current = RootCardinals(display, "_NET_CURRENT_DESKTOP", 1);
  const long desktop = current.empty() || current[0] < 0 || current[0] > 63 ? 0 : current[0];
  const std::vector<long> areas = RootCardinals(display, "_NET_WORKAREA", 4 * (desktop + 1));
  if (areas.size() >= static_cast<std::size_t>(4 * (desktop + 1))) {
    const long* a = &areas[static_cast<std::size_t>(4 * desktop)];
    if (a[2] > 0 && a[3] > 0) {
      layout.workarea = ScreenRect{static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]),
                                   static_cast<int>(a[3])};
    }
  }
  int eventBase = 0, errorBase = 0;
  if (XRRQueryExtension(display, &eventBase, &errorBase)) {
    if (XRRScreenConfiguration* config = XRRGetScreenInfo(display, DefaultRootWindow(display))) {
      layout.refreshRate = XRRConfigCurrentRate(config);
      XRRFreeScreenConfigInfo(config);
    }
  }
  return layout;
}

}  // namespace farhand
}  // namespace vuri
