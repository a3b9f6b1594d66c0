#pragma once

// Display enumeration: the displays of the computer as description records
// in points, in the system's order, mirrored displays left out.
//
// DisplayManagerCocoa lists them through the platform layer's Displays. The
// position of a record in the returned vector is what the operator selects
// by; a record's mIndex is the display's position in the system's list
// (mirrors counted), so the two differ once a mirror precedes the display.
// Stateless between calls; called on the logic thread.

#include <memory>
#include <vector>

#include "libs/fh-lib/implementation/messages/screen_records.h"
#include "libs/os-layer/displays.h"

namespace vuri {
namespace farhand {
namespace remotecontrol {

class DisplayManager {
 public:
  virtual ~DisplayManager() = default;
  virtual std::vector<DisplayInfo> EnumerateDisplays() = 0;
};

class DisplayManagerCocoa final : public DisplayManager {
 public:
  // `displays` may be null (no display server): every enumeration is empty.
  explicit DisplayManagerCocoa(std::unique_ptr<os::Displays> displays);
  std::vector<DisplayInfo> EnumerateDisplays() override;

 private:
  std::unique_ptr<os::Displays> mDisplays;
};

// The record of one system display at system position `index`: sizes even,
// scaled down to points, origin kept signed.
DisplayInfo MakeDisplayInfo(const os::DisplayDescription& display, std::uint32_t index);

}  // namespace remotecontrol
}  // namespace farhand
}  // namespace vuri
