// Runs against the memory desk and the X11 desk alike (see testing/desk.h).
#include "libs/os-layer/displays.h"

#include <gtest/gtest.h>

#include "libs/os-layer/testing/desk_test_base.h"

namespace vuri::os {
namespace {

using DESK_SUITE(DisplaysTest) = testing::DeskTest;

TEST_F(DESK_SUITE(DisplaysTest), ListsBothMonitorsWithSignedOriginsPrimaryFirst) {
  auto displays = desk_->MakeDisplays();
  ASSERT_TRUE(displays);
  const std::vector<DisplayDescription> list = displays->ActiveDisplays();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "MAIN");
  EXPECT_EQ(list[0].bounds, (Rect{0, 0, 1920, 1200}));
  EXPECT_TRUE(list[0].primary);
  EXPECT_EQ(list[1].name, "LEFT");
  EXPECT_EQ(list[1].bounds, (Rect{-1920, 0, 1920, 1080}));
  EXPECT_FALSE(list[1].primary);
  for (const auto& d : list) {
    EXPECT_EQ(d.pixel_width, d.bounds.width) << d.name;
    EXPECT_EQ(d.pixel_height, d.bounds.height) << d.name;
    EXPECT_FALSE(d.mirrors) << d.name;
  }
  // Every call asks afresh and gives the same answer while nothing changes.
  EXPECT_EQ(displays->ActiveDisplays(), list);
}

}  // namespace
}  // namespace vuri::os
