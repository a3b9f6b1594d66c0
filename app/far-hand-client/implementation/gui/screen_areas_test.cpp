#include "app/far-hand-client/implementation/gui/screen_areas.h"

#include <gtest/gtest.h>

namespace vuri {
namespace farhand {
namespace {

TEST(ScreenAreasTest, WorkAreaIsTheMonitorsPartOfTheWindowManagersArea) {
  const ScreenRect left{0, 0, 1024, 768};
  const ScreenRect right{1024, 0, 800, 600};
  const struct {
    const char* name;
    ScreenRect monitor;
    std::optional<ScreenRect> workarea;
    ScreenRect expected;
  } cases[] = {
      {"no work area: the whole monitor", left, std::nullopt, left},
      {"a panel along the screen's bottom", left, ScreenRect{0, 0, 1824, 740}, ScreenRect{0, 0, 1024, 740}},
      {"the other monitor, shorter than the panel's edge", right, ScreenRect{0, 0, 1824, 740}, right},
      {"a panel on top", right, ScreenRect{0, 30, 1824, 738}, ScreenRect{1024, 30, 800, 570}},
      {"a work area off the monitor is ignored", right, ScreenRect{0, 0, 1000, 768}, right},
  };
  for (const auto& c : cases) {
    const ScreenRect got = WorkAreaOf(c.monitor, c.workarea);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << got.x << "," << got.y << " " << got.width << "x"
                               << got.height;
  }
}

TEST(ScreenAreasTest, MonitorOfARectangleIsTheOneItOverlapsMost) {
  const std::vector<ScreenRect> monitors = {{1024, 0, 800, 600}, {0, 0, 1024, 768}};
  const struct {
    const char* name;
    ScreenRect rect;
    std::size_t expected;
  } cases[] = {
      {"the host window at the origin", {0, 0, 1024, 768}, 1},
      {"mostly on the right monitor", {900, 0, 400, 300}, 0},
      {"on no monitor: the first", {5000, 5000, 10, 10}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MonitorOf(monitors, c.rect), c.expected) << c.name;
  EXPECT_EQ(MonitorOf({}, ScreenRect{0, 0, 1, 1}), 0u);
}

// Frames while a button is held come at most at the screen's refresh rate:
// 60 a second where the server gives none, or a figure no screen has.
TEST(ScreenAreasTest, FrameIntervalFollowsTheScreensRefreshRate) {
  const struct {
    int rate;
    double seconds;
  } cases[] = {{60, 1.0 / 60}, {144, 1.0 / 144}, {30, 1.0 / 30}, {0, 1.0 / 60}, {-5, 1.0 / 60}, {100000, 1.0 / 60}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(FrameInterval(c.rate), c.seconds) << "rate " << c.rate;
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
