// The displays of the desktop, as the system lists them.
//
// A description is a plain value; every call of ActiveDisplays asks the
// system afresh. The order is the system's: the primary display first, then
// the others. A display that shows the same rectangle as one listed before it
// (a mirror) is still listed, with `mirrors` set, so that callers can skip it
// and still count it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libs/os-layer/geometry.h"

namespace vuri::os {

struct DisplayDescription {
  std::string name;       // the system's name of the display; may be empty
  Rect bounds;            // in the global desktop space
  std::uint32_t pixel_width = 0;   // size of the current mode in pixels
  std::uint32_t pixel_height = 0;
  bool primary = false;   // the display whose top-left corner is the origin
  bool mirrors = false;   // same rectangle as a display listed earlier

  bool operator==(const DisplayDescription& o) const {
    return name == o.name && bounds == o.bounds && pixel_width == o.pixel_width &&
           pixel_height == o.pixel_height && primary == o.primary && mirrors == o.mirrors;
  }
};

// Lists the displays. Safe to call from any one thread at a time.
class Displays {
 public:
  virtual ~Displays() = default;

  // The current displays, in the system's order; empty when the system has
  // none or cannot be asked. Never throws for a system failure.
  virtual std::vector<DisplayDescription> ActiveDisplays() = 0;

  // Height of the primary display minus what panels and docks reserve at its
  // bottom edge; 0 when the system does not say.
  virtual std::uint32_t PrimaryAvailableHeight() = 0;
};

// The displays of the X server `x_display` (empty: $DISPLAY); null when the
// server cannot be reached.
std::unique_ptr<Displays> CreateDisplays(const std::string& x_display = {});

}  // namespace vuri::os
