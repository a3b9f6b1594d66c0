// Runs against the memory desk and the X11 desk alike (see testing/desk.h).
#include "libs/os-layer/cursor_source.h"

#include <gtest/gtest.h>


#include "libs/os-layer/testing/desk_test_base.h"

namespace vuri::os {
namespace {

using DESK_SUITE(CursorSourceTest) = testing::DeskTest;

// The bytes (B, G, R, A per pixel) that the picture must give.
std::vector<std::uint8_t> ExpectedPixels(const testing::CursorPicture& p) {
  std::vector<std::uint8_t> bytes;
  for (const std::string& row : p.rows) {
    for (char cell : row) {
      const std::uint32_t argb = cell == '#' ? 0xff000000u | p.fg_rgb : cell == '.' ? 0xff000000u | p.bg_rgb : 0;
      bytes.insert(bytes.end(), {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
                                 static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 24)});
    }
  }
  return bytes;
}

TEST_F(DESK_SUITE(CursorSourceTest), ReportsSizeHotSpotPixelsAndShapeChanges) {
  const testing::CursorPicture arrow{{"#.      ", "##.     ", "###.    ", "####.   ", "##.     ", "#       "},
                                     1, 2, 0xc01020, 0x20e0f0};
  const testing::CursorPicture bar{{"###", " # ", " # ", " # ", "###"}, 1, 4, 0x000000, 0xffffff};
  desk_->ShowCursor(arrow);
  auto source = desk_->MakeCursorSource();
  ASSERT_TRUE(source);
  auto first = source->Current();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 8u);
  EXPECT_EQ(first->height, 6u);
  EXPECT_EQ(first->hot_x, 1);
  EXPECT_EQ(first->hot_y, 2);
  EXPECT_EQ(first->pixels, ExpectedPixels(arrow));
  EXPECT_EQ(source->Serial(), first->serial);

  desk_->ShowCursor(bar);
  std::uint64_t serial = source->Serial();
  testing::Eventually([&] { return (serial = source->Serial()) != first->serial; });
  EXPECT_NE(serial, first->serial);
  auto second = source->Current();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->serial, serial);
  EXPECT_EQ(second->width, 3u);
  EXPECT_EQ(second->height, 5u);
  EXPECT_EQ(second->hot_x, 1);
  EXPECT_EQ(second->hot_y, 4);
  EXPECT_EQ(second->pixels, ExpectedPixels(bar));
}

}  // namespace
}  // namespace vuri::os
