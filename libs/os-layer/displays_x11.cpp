// Displays of an X server: its RandR monitors, shifted so that the primary
// monitor's top-left corner is the origin.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "libs/os-layer/displays.h"
#include "libs/os-layer/x11_connection.h"

namespace vuri::os {
namespace {

class DisplaysX11 : public Displays {
 public:
  explicit DisplaysX11(std::unique_ptr<x11::Connection> connection) : connection_(std::move(connection)) {}

  std::vector<DisplayDescription> ActiveDisplays() override {
    const std::vector<x11::Monitor> monitors = x11::ListMonitors(connection_->display());
    const Point origin = x11::GlobalOrigin(monitors);
    std::vector<DisplayDescription> displays;
    for (const x11::Monitor& m : monitors) {
      if (m.width <= 0 || m.height <= 0) continue;
      DisplayDescription d;
      d.name = m.name;
      d.bounds = {m.x - origin.x, m.y - origin.y, static_cast<std::uint32_t>(m.width),
                  static_cast<std::uint32_t>(m.height)};
      d.pixel_width = d.bounds.width;
      d.pixel_height = d.bounds.height;
      d.primary = (d.bounds.x == 0 && d.bounds.y == 0);
      d.mirrors = std::any_of(displays.begin(), displays.end(),
                              [&](const DisplayDescription& earlier) { return earlier.bounds == d.bounds; });
      displays.push_back(d);
    }
    return displays;
  }

  std::uint32_t PrimaryAvailableHeight() override {
    Display* display = connection_->display();
    const std::vector<x11::Monitor> monitors = x11::ListMonitors(display);
    if (monitors.empty()) return 0;
    const Point origin = x11::GlobalOrigin(monitors);
    const auto primary = std::find_if(monitors.begin(), monitors.end(),
                                      [&](const x11::Monitor& m) { return m.x == origin.x && m.y == origin.y; });
    // The desktop's work area, as the window manager publishes it: what is
    // left after panels; the first desktop's rectangle is taken.
    Atom workarea = XInternAtom(display, "_NET_WORKAREA", True);
    if (workarea == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, connection_->root(), workarea, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) != Success ||
        !data) {
      return 0;
    }
    std::uint32_t available = 0;
    if (format == 32 && count >= 4) {
      const long* area = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as long
      const long primary_bottom = primary->y + primary->height;
      const long area_bottom = std::min(primary_bottom, area[1] + area[3]);
      const long reserved = std::max(0L, primary_bottom - area_bottom);
      available = static_cast<std::uint32_t>(std::max(0L, primary->height - reserved));
    }
    XFree(data);
    return available;
  }

 private:
  std::unique_ptr<x11::Connection> connection_;
};

}  // namespace

std::unique_ptr<Displays> CreateDisplays(const std::string& x_display) {
  auto connection = x11::Connection::Open(x_display);
  if (!connection) return nullptr;
  return std::make_unique<DisplaysX11>(std::move(connection));
}

}  // namespace vuri::os
