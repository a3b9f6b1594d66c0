#include "base/strings/string_builder.h"

#include <gtest/gtest.h>

namespace vuri {
namespace {

TEST(StringBuilderTest, AppendsPiecesInOrder) {
  StringBuilder<wchar_t> b(L">");
  b << L"n=" << 5 << L' ' << 2.5 << StringView(L"!");
  EXPECT_EQ(b.Str(), L">n=5 2.5!");
  EXPECT_EQ(b.Release(), L">n=5 2.5!");
  StringBuilder<char> c;
  c.Append("x").Append(-1);
  EXPECT_EQ(c.Str(), "x-1");
}

}  // namespace
}  // namespace vuri
