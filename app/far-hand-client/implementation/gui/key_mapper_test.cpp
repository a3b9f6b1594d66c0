#include "app/far-hand-client/implementation/gui/key_mapper.h"

#include <gtest/gtest.h>

namespace vuri {
namespace farhand {
namespace {

TEST(KeyMapperTest, Lookups) {
  GLFWKeyMapper glfw;
  AppleKeyMapper apple;
  EXPECT_EQ(glfw.ToNativeKey(48), 65);
  EXPECT_EQ(apple.ToNativeKey(48), 0);
  EXPECT_EQ(apple.ToNativeKey(118), std::nullopt);
  EXPECT_EQ(glfw.ToNativeKey(23), std::nullopt);
  EXPECT_EQ(glfw.FromNativeKey(263), 27);
  EXPECT_EQ(glfw.FromNativeKey(262), 29);
  EXPECT_EQ(apple.FromNativeKey(115), 26);
  EXPECT_EQ(glfw.FromNativeKey(313), 128);  // F24
  EXPECT_EQ(glfw.FromNativeKey(9999), std::nullopt);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
