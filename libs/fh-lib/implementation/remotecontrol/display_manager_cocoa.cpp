#include "libs/fh-lib/implementation/remotecontrol/display_manager.h"

namespace vuri {
namespace farhand {
namespace remotecontrol {

DisplayInfo MakeDisplayInfo(const os::DisplayDescription& display, std::uint32_t index) {
  DisplayInfo info;
  info.mIndex = index;
  info.mWidth = display.pixel_width & ~1u;
  info.mHeight = display.pixel_height & ~1u;
  // A display left of or above the primary one has a negative origin; it is
  // kept as it is (two's complement on the wire).
  info.mX = display.bounds.x;
  info.mY = display.bounds.y;
  std::uint32_t scale = 1;
  if (display.bounds.width > 0) {
    const float ratio = static_cast<float>(info.mWidth) / static_cast<float>(display.bounds.width);
    scale = ratio >= 1.0f ? static_cast<std::uint32_t>(ratio) : 1;
  }
  if (scale > 1) {
    info.mWidth /= scale;
    info.mHeight /= scale;
  }
  info.mScale = 1;
  return info;
}

DisplayManagerCocoa::DisplayManagerCocoa(std::unique_ptr<os::Displays> displays) : mDisplays(std::move(displays)) {}

std::vector<DisplayInfo> DisplayManagerCocoa::EnumerateDisplays() {
  std::vector<DisplayInfo> result;
  if (!mDisplays) return result;
  const auto displays = mDisplays->ActiveDisplays();
  for (std::size_t i = 0; i < displays.size(); ++i) {
    if (displays[i].mirrors) continue;
    result.push_back(MakeDisplayInfo(displays[i], static_cast<std::uint32_t>(i)));
  }
  return result;
}

}  // namespace remotecontrol
}  // namespace farhand
}  // namespace vuri
