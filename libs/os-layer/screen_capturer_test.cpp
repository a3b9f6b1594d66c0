// Runs against the memory desk and the X11 desk alike (see testing/desk.h).
#include "libs/os-layer/screen_capturer.h"

#include <gtest/gtest.h>

#include "libs/os-layer/testing/desk_test_base.h"

namespace vuri::os {
namespace {

using DESK_SUITE(ScreenCapturerTest) = testing::DeskTest;

// A pattern where every pixel differs from its neighbours in every channel.
std::uint32_t Pattern(std::int32_t x, std::int32_t y) {
  const std::uint32_t ux = static_cast<std::uint32_t>(x + 4096), uy = static_cast<std::uint32_t>(y);
  return ((ux * 7 + uy * 13) & 0xff) << 16 | ((ux * 3 + uy * 5) & 0xff) << 8 | ((ux ^ uy) & 0xff);
}

// Compares the captured `area` (global) against Pattern; reports the first
// difference.
void ExpectPattern(const CapturedImage& image, const Rect& captured, const Rect& area) {
  ASSERT_EQ(image.bits_per_pixel, 32u);
  ASSERT_GE(image.bytes_per_row, image.width * 4);
  ASSERT_GE(image.size, static_cast<std::size_t>(image.bytes_per_row) * image.height);
  for (std::uint32_t r = 0; r < area.height; ++r) {
    for (std::uint32_t c = 0; c < area.width; ++c) {
      const std::int32_t x = area.x + static_cast<std::int32_t>(c), y = area.y + static_cast<std::int32_t>(r);
      const std::uint8_t* p = image.data + static_cast<std::size_t>(y - captured.y) * image.bytes_per_row +
                              static_cast<std::size_t>(x - captured.x) * 4;
      const std::uint32_t got = static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
      if (got != Pattern(x, y)) {
        FAIL() << "pixel (" << x << ", " << y << "): expected " << std::hex << Pattern(x, y) << " got " << got;
      }
    }
  }
}

TEST_F(DESK_SUITE(ScreenCapturerTest), CapturesAPatternInEachMonitorPixelExact) {
  const std::vector<Rect> monitors = {{0, 0, 1920, 1200}, {-1920, 0, 1920, 1080}};
  // Two patches per monitor: at its top-left corner and at its bottom-right.
  for (const Rect& m : monitors) {
    desk_->Paint({m.x, m.y, 64, 48}, Pattern);
    desk_->Paint({m.x + static_cast<std::int32_t>(m.width) - 80, m.y + static_cast<std::int32_t>(m.height) - 30, 80,
                  30},
                 Pattern);
  }
  auto capturer = desk_->MakeCapturer();
  ASSERT_TRUE(capturer);
  for (const Rect& m : monitors) {
    SCOPED_TRACE(m.x);
    CapturedImage image;
    ASSERT_TRUE(capturer->Capture(m, image));
    EXPECT_EQ(image.width, m.width);
    EXPECT_EQ(image.height, m.height);
    ExpectPattern(image, m, {m.x, m.y, 64, 48});
    ExpectPattern(image, m,
                  {m.x + static_cast<std::int32_t>(m.width) - 80, m.y + static_cast<std::int32_t>(m.height) - 30, 80,
                   30});
  }
  // A small rectangle after a large one, straddling both monitors.
  desk_->Paint({-40, 10, 80, 20}, Pattern);
  CapturedImage small;
  ASSERT_TRUE(capturer->Capture({-40, 10, 80, 20}, small));
  EXPECT_EQ(small.width, 80u);
  EXPECT_EQ(small.height, 20u);
  ExpectPattern(small, {-40, 10, 80, 20}, {-40, 10, 80, 20});
}

TEST_F(DESK_SUITE(ScreenCapturerTest), RefusesRectanglesOutsideTheDesktopAndRecovers) {
  auto capturer = desk_->MakeCapturer();
  ASSERT_TRUE(capturer);
  const struct {
    const char* name;
    Rect rect;
  } cases[] = {
      {"empty width", {0, 0, 0, 10}},
      {"empty height", {0, 0, 10, 0}},
      {"left of the left monitor", {-1921, 0, 10, 10}},
      {"past the right edge", {1915, 0, 10, 10}},
      {"past the bottom", {0, 1195, 10, 10}},
      {"above the top", {0, -1, 10, 10}},
      {"far away", {2000000000, 2000000000, 10, 10}},
      {"huge", {0, 0, 0xffffffffu, 0xffffffffu}},
  };
  for (const auto& c : cases) {
    CapturedImage image;
    EXPECT_FALSE(capturer->Capture(c.rect, image)) << c.name;
    EXPECT_EQ(image.data, nullptr) << c.name;
  }
  desk_->Paint({100, 100, 16, 16}, Pattern);
  CapturedImage image;
  ASSERT_TRUE(capturer->Capture({100, 100, 16, 16}, image));
  ExpectPattern(image, {100, 100, 16, 16}, {100, 100, 16, 16});
}

}  // namespace
}  // namespace vuri::os
