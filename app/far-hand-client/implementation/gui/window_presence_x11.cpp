#include "app/far-hand-client/implementation/gui/window_presence_x11.h"

namespace vuri {
namespace farhand {

bool WindowExists(Display* display, ::Window window) {
  if (!window) return false;
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0;
}

}  // namespace farhand
}  // namespace vuri
