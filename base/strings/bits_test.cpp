#include "base/strings/bits.h"

#include <gtest/gtest.h>

namespace vuri {
namespace {

TEST(BitsTest, MaskOfBitNumber) {
  EXPECT_EQ(b2m(0), 1u);
  EXPECT_EQ(b2m(31), 0x80000000u);
  EXPECT_EQ(b2m(32), 1u);
  EXPECT_EQ(b2m(33), 2u);
}

}  // namespace
}  // namespace vuri
