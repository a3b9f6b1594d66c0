// Runs against the memory desk and the X11 desk alike (see testing/desk.h).
#include "libs/os-layer/input_injector.h"

#include <gtest/gtest.h>

#include "libs/os-layer/testing/desk_test_base.h"
#include "libs/os-layer/virtual_key_names.h"

namespace vuri::os {
namespace {

using DESK_SUITE(InputInjectorTest) = testing::DeskTest;
using testing::Eventually;
using testing::SeenButton;

TEST_F(DESK_SUITE(InputInjectorTest), ClicksLandWhereThePointerWasMoved) {
  auto injector = desk_->MakeInjector();
  ASSERT_TRUE(injector);
  desk_->WatchButtons();
  ASSERT_TRUE(injector->MoveMouse({100, 200}));
  EXPECT_TRUE(Eventually([&] { return desk_->Pointer() == Point{100, 200}; }));
  ASSERT_TRUE(injector->Button(MouseButton::kLeft, true));
  ASSERT_TRUE(injector->Button(MouseButton::kLeft, false));
  // The monitor left of the primary one has negative x.
  ASSERT_TRUE(injector->MoveMouse({-1800, 50}));
  EXPECT_TRUE(Eventually([&] { return desk_->Pointer() == Point{-1800, 50}; }));
  ASSERT_TRUE(injector->Button(MouseButton::kRight, true));
  ASSERT_TRUE(injector->Button(MouseButton::kRight, false));
  ASSERT_TRUE(injector->Button(MouseButton::kMiddle, true));
  ASSERT_TRUE(injector->Button(MouseButton::kMiddle, false));
  const std::vector<SeenButton> expected = {
      {MouseButton::kLeft, true, {100, 200}},     {MouseButton::kLeft, false, {100, 200}},
      {MouseButton::kRight, true, {-1800, 50}},   {MouseButton::kRight, false, {-1800, 50}},
      {MouseButton::kMiddle, true, {-1800, 50}},  {MouseButton::kMiddle, false, {-1800, 50}},
  };
  const std::vector<SeenButton> seen = desk_->SeenButtons(expected.size());
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << "event " << i;
}

TEST_F(DESK_SUITE(InputInjectorTest), ReleaseAllLetsGoOfEveryHeldKey) {
  auto injector = desk_->MakeInjector();
  ASSERT_TRUE(injector);
  for (std::uint16_t key : {kVirtualKeyShift, kVirtualKeyA, kVirtualKeyReturn, kVirtualKeyRightControl}) {
    ASSERT_TRUE(injector->Key(key, true)) << key;
  }
  ASSERT_TRUE(injector->Key(kVirtualKeyA, false));
  EXPECT_TRUE(Eventually([&] { return desk_->KeysDown() == 3; })) << desk_->KeysDown();
  EXPECT_TRUE(injector->ReleaseAll());
  EXPECT_TRUE(Eventually([&] { return desk_->KeysDown() == 0; })) << desk_->KeysDown();
  // Nothing left to release.
  EXPECT_TRUE(injector->ReleaseAll());
  EXPECT_EQ(desk_->KeysDown(), 0);
}

TEST_F(DESK_SUITE(InputInjectorTest), CodesWithoutAKeyAreRefused) {
  auto injector = desk_->MakeInjector();
  ASSERT_TRUE(injector);
  for (std::uint16_t key : {std::uint16_t{kVirtualKeyFunction}, std::uint16_t{0x34}, std::uint16_t{0x80},
                            std::uint16_t{0xffff}}) {
    EXPECT_FALSE(injector->Key(key, true)) << key;
    EXPECT_FALSE(injector->KeyWithText(key, U'x', true)) << key;
  }
  EXPECT_EQ(desk_->KeysDown(), 0);
}

TEST_F(DESK_SUITE(InputInjectorTest), NamesTheActiveLayout) {
  auto injector = desk_->MakeInjector();
  ASSERT_TRUE(injector);
  EXPECT_EQ(injector->ActiveLayoutName(), "English (US)");
}

}  // namespace
}  // namespace vuri::os
