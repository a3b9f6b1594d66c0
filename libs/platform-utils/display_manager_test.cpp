// The stand-alone display enumerator over scripted displays: records, the
// text description, mirrors, odd and scaled sizes, the primary display, and
// the facade's failed creation.

#include "libs/platform-utils/display_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <thread>

#include "libs/os-layer/displays_memory.h"
#include "libs/platform-utils/log_capture.h"
#include "libs/platform-utils/platform_wrapper.h"
#include "libs/platform-utils/thread_names.h"

namespace {

using vuri::os::DisplayDescription;

DisplayDescription Display(int x, int y, std::uint32_t points_w, std::uint32_t points_h, std::uint32_t pixels_w,
                           std::uint32_t pixels_h) {
  DisplayDescription d;
  d.bounds = {x, y, points_w, points_h};
  d.pixel_width = pixels_w;
  d.pixel_height = pixels_h;
  d.primary = x == 0 && y == 0;
  return d;
}

DisplayInfo WithScale(DisplayInfo info, std::int32_t scale) {
  info.mScale = scale;
  return info;
}

TEST(AppleDisplayManagerTest, RecordsAndDescription) {
  const struct {
    const char* name;
    std::vector<DisplayDescription> system;
    std::vector<DisplayInfo> records;
    std::string description;
  } cases[] = {
      {"one Retina display",
       {Display(0, 0, 1440, 900, 2880, 1800)},
       {{0, 0, 1440, 900, 32, 0, 0, 0, true}},
       "1 monitor 0x0:1440x900@32[x1]"},
      {"a Retina main display and one to its right",
       {Display(0, 0, 1440, 900, 2880, 1800), Display(1440, 0, 1920, 1080, 1920, 1080)},
       {{0, 0, 1440, 900, 32, 0, 0, 0, true}, {1440, 0, 1920, 1080, 32, 1, 0, 0, false}},
       "1 monitor 0x0:1440x900@32[x1], 2 monitor 1440x0:1920x1080@32[x1]"},
      {"a display left of and above the main one",
       {Display(0, 0, 800, 600, 800, 600), Display(-1920, -200, 1920, 1080, 1920, 1080)},
       {{0, 0, 800, 600, 32, 0, 0, 0, true}, {-1920, -200, 1920, 1080, 32, 1, 0, 0, false}},
       "1 monitor 0x0:800x600@32[x1], 2 monitor -1920x-200:1920x1080@32[x1]"},
      // Rounded down first, the width has fewer pixels than the display has
      // points: the scale truncates to 0.
      {"odd pixel sizes become even",
       {Display(0, 0, 1367, 769, 1367, 769)},
       {WithScale({0, 0, 1366, 768, 32, 0, 0, 0, true}, 0)},
       "1 monitor 0x0:1366x768@32[x0]"},
      {"odd pixels on a scaled display",
       {Display(0, 0, 1440, 900, 2881, 1801)},
       {{0, 0, 1440, 900, 32, 0, 0, 0, true}},
       "1 monitor 0x0:1440x900@32[x1]"},
      {"the second of three mirrors the first: skipped, counted",
       {Display(0, 0, 800, 600, 800, 600), Display(0, 0, 800, 600, 800, 600), Display(800, 0, 640, 480, 640, 480)},
       {{0, 0, 800, 600, 32, 0, 0, 0, true}, {800, 0, 640, 480, 32, 2, 0, 0, false}},
       "1 monitor 0x0:800x600@32[x1], 3 monitor 800x0:640x480@32[x1]"},
      {"no display", {}, {}, ""},
  };
  for (const auto& c : cases) {
    AppleDisplayManager manager(std::make_unique<vuri::os::DisplaysMemory>(c.system));
    std::string description;
    EXPECT_EQ(manager.EnumerateDisplays(description), c.records) << c.name;
    EXPECT_EQ(description, c.description) << c.name;
    // A second call appends to the same text.
    manager.EnumerateDisplays(description);
    EXPECT_EQ(description, c.description + c.description) << c.name;
  }
}

// The memory backend marks a display as a mirror only when it repeats one
// listed before it; a list whose first display counts as a mirror starts its
// text with the separator.
class FirstIsMirror : public vuri::os::Displays {
 public:
  std::vector<DisplayDescription> ActiveDisplays() override {
    DisplayDescription mirror = Display(0, 0, 800, 600, 800, 600);
    mirror.mirrors = true;
    return {mirror, Display(800, 0, 640, 480, 640, 480)};
  }
  std::uint32_t PrimaryAvailableHeight() override { return 0; }
};

TEST(AppleDisplayManagerTest, AFirstDisplayThatMirrorsStartsTheTextWithTheSeparator) {
  AppleDisplayManager manager(std::make_unique<FirstIsMirror>());
  std::string description;
  const std::vector<DisplayInfo> expected = {{800, 0, 640, 480, 32, 1, 0, 0, false}};
  EXPECT_EQ(manager.EnumerateDisplays(description), expected);
  EXPECT_EQ(description, ", 2 monitor 800x0:640x480@32[x1]");
}

TEST(AppleDisplayManagerTest, PrimaryDisplayWithItsAvailableSize) {
  const struct {
    const char* name;
    std::vector<DisplayDescription> system;
    std::uint32_t available_height;
    DisplayInfo expected;
    bool error_logged;
  } cases[] = {
      {"panel at the bottom", {Display(-800, 0, 800, 600, 800, 600), Display(0, 0, 1440, 900, 1440, 900)}, 860,
       {0, 0, 1440, 900, 32, 1, 1440, 860, true}, false},
      {"the system does not say", {Display(0, 0, 1440, 900, 1440, 900)}, 0,
       {0, 0, 1440, 900, 32, 0, 1440, 900, true}, false},
      {"no display at the origin", {Display(10, 0, 800, 600, 800, 600)}, 0, DisplayInfo(), true},
      {"no display", {}, 0, DisplayInfo(), true},
  };
  for (const auto& c : cases) {
    platform_utils::LogCapture log;
    {
      AppleDisplayManager manager(std::make_unique<vuri::os::DisplaysMemory>(c.system, c.available_height));
      EXPECT_EQ(manager.GetPrimaryDisplay(), c.expected) << c.name;  // enumerates first
    }
    const std::vector<std::wstring> lines = log.Messages();
    const bool error_logged =
        std::find(lines.begin(), lines.end(), L"4 Error. Unreachable code. No primary display found.") != lines.end();
    EXPECT_EQ(error_logged, c.error_logged) << c.name;
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines.back(), L"0 DESTRUCTOR") << c.name;
  }
  EXPECT_EQ(DisplayInfo(), DisplayInfo(0, 0, 0, 0, 0, 0, 0, 0, false));
  EXPECT_EQ(DisplayInfo().mScale, 1);
  EXPECT_NE(DisplayInfo(), DisplayInfo(0, 0, 0, 0, 0, 0, 0, 0, true));
}

TEST(AppleDisplayManagerTest, TheConstructorNamesItsThread) {
  // A new thread may reuse the key of one that registered names before.
  std::string before, after;
  std::thread([&] {
    before = ThreadInfo::ThreadNames::GetThreadContext();
    AppleDisplayManager manager(nullptr);
    after = ThreadInfo::ThreadNames::GetThreadContext();
  }).join();
  EXPECT_EQ(after, before == "<undefined>" ? "AppleDisplayManager" : before + ", AppleDisplayManager");
}

TEST(DisplayManagerTest, AFailedCreationIsLoggedAndAnswersNothing) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> hook;
    std::wstring line;
  } cases[] = {
      {"standard exception", [](const std::string&) { throw std::runtime_error("no display server"); },
       L"4 DisplayManager create exception: no display server"},
      {"anything else", [](const std::string&) { throw 7; }, L"4 DisplayManager create unhandled exception"},
  };
  for (const auto& c : cases) {
    platform_utils::LogCapture log;
    platform_utils::SetCreationHookForTesting(c.hook);
    DisplayManager manager;
    platform_utils::SetCreationHookForTesting(nullptr);
    std::string description = "kept";
    EXPECT_TRUE(manager.EnumerateDisplays(description).empty()) << c.name;
    EXPECT_EQ(description, "kept") << c.name;
    EXPECT_EQ(manager.GetPrimaryDisplay(), DisplayInfo()) << c.name;
    EXPECT_EQ(log.Messages(), std::vector<std::wstring>{c.line}) << c.name;
  }
}

}  // namespace
