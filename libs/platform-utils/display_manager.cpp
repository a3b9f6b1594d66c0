#include "libs/platform-utils/display_manager.h"

#include <utility>

#include "libs/platform-utils/log.h"
#include "libs/platform-utils/platform_wrapper.h"
#include "libs/platform-utils/thread_names.h"

namespace {

constexpr std::int32_t kDisplayDepth = 32;

// One display as the enumeration describes it: sizes even, scaled down to
// points when the mode has more pixels than the display has points.
DisplayInfo DescribeDisplay(const vuri::os::DisplayDescription& display, std::uint32_t index) {
  std::int32_t width = static_cast<std::int32_t>(display.pixel_width & ~1u);
  std::int32_t height = static_cast<std::int32_t>(display.pixel_height & ~1u);
  std::int32_t scale = 0;
  if (display.bounds.width > 0) {
    scale = static_cast<std::int32_t>(static_cast<float>(width) / static_cast<float>(display.bounds.width));
  }
  if (scale > 1) {
    width /= scale;
    height /= scale;
    scale = 1;
  }
  const std::int32_t x = display.bounds.x;
  const std::int32_t y = display.bounds.y;
  DisplayInfo info(x, y, width, height, kDisplayDepth, index, 0, 0, x == 0 && y == 0);
  info.mScale = scale;
  return info;
}

}  // namespace

DisplayInfo::DisplayInfo(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         std::int32_t depth, std::uint32_t index, std::int32_t available_width,
                         std::int32_t available_height, bool primary)
    : mX(x),
      mY(y),
      mWidth(width),
      mHeight(height),
      mDepth(depth),
      mScale(1),
      mIndex(index),
      mAvailableWidth(available_width),
      mAvailableHeight(available_height),
      mPrimary(primary) {}

bool DisplayInfo::operator==(const DisplayInfo& o) const {
  return mX == o.mX && mY == o.mY && mWidth == o.mWidth && mHeight == o.mHeight && mDepth == o.mDepth &&
         mScale == o.mScale && mIndex == o.mIndex && mAvailableWidth == o.mAvailableWidth &&
         mAvailableHeight == o.mAvailableHeight && mPrimary == o.mPrimary;
}

AppleDisplayManager::AppleDisplayManager() : AppleDisplayManager(vuri::os::CreateDisplays()) {}

AppleDisplayManager::AppleDisplayManager(std::unique_ptr<vuri::os::Displays> displays)
    : mSystem(std::move(displays)) {
  ThreadInfo::ThreadNames::SetThreadContext("AppleDisplayManager");
}

AppleDisplayManager::~AppleDisplayManager() { PU_LOG(DEBUG, L"DESTRUCTOR"); }

std::vector<DisplayInfo> AppleDisplayManager::Enumerate(std::string& description) const {
  std::vector<DisplayInfo> result;
  if (!mSystem) return result;
  const std::vector<vuri::os::DisplayDescription> displays = mSystem->ActiveDisplays();
  for (std::size_t i = 0; i < displays.size(); ++i) {
    if (displays[i].mirrors) continue;
    const DisplayInfo info = DescribeDisplay(displays[i], static_cast<std::uint32_t>(i));
    if (i != 0) description += ", ";
    description += std::to_string(i + 1) + " monitor " + std::to_string(info.mX) + "x" + std::to_string(info.mY) +
                   ":" + std::to_string(info.mWidth) + "x" + std::to_string(info.mHeight) + "@" +
                   std::to_string(kDisplayDepth) + "[x" + std::to_string(info.mScale) + "]";
    result.push_back(info);
  }
  return result;
}

std::vector<DisplayInfo> AppleDisplayManager::EnumerateDisplays(std::string& description) {
  mDisplays.clear();
  mDisplays = Enumerate(description);
  return mDisplays;
}

DisplayInfo AppleDisplayManager::GetPrimaryDisplay() const {
  std::vector<DisplayInfo> displays = mDisplays;
  if (displays.empty()) {
    std::string discarded;
    displays = Enumerate(discarded);
  }
  for (DisplayInfo info : displays) {
    if (!info.mPrimary) continue;
    const std::int32_t available_height = mSystem ? static_cast<std::int32_t>(mSystem->PrimaryAvailableHeight()) : 0;
    info.mAvailableWidth = info.mWidth;
    info.mAvailableHeight = available_height > 0 ? available_height : info.mHeight;
    return info;
  }
  PU_LOG(ERR, L"Error. Unreachable code. No primary display found.");
  return DisplayInfo();
}

DisplayManager::DisplayManager() {
  mImpl = platform_utils::CreateImplementation<std::unique_ptr<IDisplayManager>>(
      "DisplayManager", "AppleDisplayManager", __PRETTY_FUNCTION__,
      [] { return std::make_unique<AppleDisplayManager>(); });
}

DisplayManager::~DisplayManager() = default;

std::vector<DisplayInfo> DisplayManager::EnumerateDisplays(std::string& description) {
  if (!mImpl) return {};
  mDisplays = mImpl->EnumerateDisplays(description);
  return mDisplays;
}

DisplayInfo DisplayManager::GetPrimaryDisplay() const { return mImpl ? mImpl->GetPrimaryDisplay() : DisplayInfo(); }
