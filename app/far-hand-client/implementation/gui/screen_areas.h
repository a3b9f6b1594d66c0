#pragma once

// Where the client's windows go on the screen: the monitors, the part of each
// that the window manager leaves to windows (its work area), and the
// placements built on them. Rectangles are in X screen coordinates.

#include <cstddef>
#include <optional>
#include <vector>

namespace vuri {
namespace farhand {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const ScreenRect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// The monitor's work area: its part inside the window manager's work area
// (`workarea`, _NET_WORKAREA) when one is given and overlaps the monitor;
// otherwise the whole monitor.
ScreenRect WorkAreaOf(const ScreenRect& monitor, const std::optional<ScreenRect>& workarea);

// The index of the monitor that `rect` overlaps most; 0 when it overlaps
// none (or `monitors` is empty).
std::size_t MonitorOf(const std::vector<ScreenRect>& monitors, const ScreenRect& rect);

// The monitors of the X server `display` (an Xlib Display*), primary first,
// and its work area for the current desktop, when the window manager
// publishes one. Without monitors the list holds the whole screen.
// Also the screen's refresh rate in frames a second, as the server gives
// it (RandR's current rate); 0 when it gives none.
struct ScreenLayout {
  std::vector<ScreenRect> monitors;
  std::optional<ScreenRect> workarea;
  ScreenRect screen;
  int refreshRate = 0;
};
ScreenLayout ReadScreenLayout(void* display);

// The seconds between two frames at the screen's refresh rate `rate`; at 60
// a second where the server gives no rate or an implausible one.
double FrameInterval(int rate);

}  // namespace farhand
}  // namespace vuri
