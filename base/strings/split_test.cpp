#include "base/strings/split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codecs/exception.h"

namespace vuri {
namespace {

using detail::SplitEnumerator;
using detail::SplitFlags;

std::vector<std::wstring> Parts(const wchar_t* text, const wchar_t* separator, uint64_t flags) {
  SplitEnumerator<wchar_t> split(text, separator, flags);
  std::vector<std::wstring> parts;
  while (split.MoveNext()) parts.push_back(split.GetCurrent().to_string());
  EXPECT_FALSE(split.MoveNext());
  return parts;
}

TEST(SplitTest, Table) {
  using V = std::vector<std::wstring>;
  struct Case {
    const wchar_t* text;
    const wchar_t* separator;
    uint64_t flags;
    V expected;
  } cases[] = {
      {L"a,b", L",", 0, {L"a", L"b"}},
      {L"a,", L",", 0, {L"a", L""}},
      {L",", L",", 0, {L"", L""}},
      {L",a", L",", 0, {L"", L"a"}},
      {L"", L",", 0, {}},
      {L"", L"", 0, {}},
      {L" abc ", L"", SplitFlags::Trim, {L" abc "}},
      {L"aaa", L"aa", 0, {L"", L"a"}},
      {L"abc", L"abcd", 0, {L"abc"}},
      {L" a , , b", L",", SplitFlags::Trim | SplitFlags::SkipEmpty, {L"a", L"b"}},
      {L"a;b,c", L",;", SplitFlags::AnyOf, {L"a", L"b", L"c"}},
      {L"a;b,c", L",;", 0, {L"a;b,c"}},
      {L"a;;b;", L";", SplitFlags::AnyOf, {L"a", L"", L"b", L""}},
      {L"a;;b;", L";", SplitFlags::AnyOf | SplitFlags::SkipEmpty, {L"a", L"b"}},
      {L"1.2.3.4", L".", 0, {L"1", L"2", L"3", L"4"}},
      {L"x<>y<>", L"<>", SplitFlags::SkipEmpty, {L"x", L"y"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parts(c.text, c.separator, c.flags), c.expected)
        << "text '" << c.text << "' separator '" << c.separator << "' flags " << c.flags;
  }
}

TEST(SplitTest, CurrentBeforeTheFirstStepThrows) {
  SplitEnumerator<wchar_t> split(L"", L",");
  EXPECT_FALSE(split.MoveNext());
  try {
    split.GetCurrent();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Current value is not splitted out");
    EXPECT_EQ(e.ErrorCode(), -1);
  }
}

TEST(SplitTest, AfterTheEndCurrentIsTheLastPart) {
  SplitEnumerator<char> split("a,b,", ",", SplitFlags::SkipEmpty);
  ASSERT_TRUE(split.MoveNext());
  ASSERT_TRUE(split.MoveNext());
  EXPECT_EQ(split.GetCurrent(), "b");
  EXPECT_FALSE(split.MoveNext());
  EXPECT_FALSE(split.MoveNext());
  EXPECT_EQ(split.GetCurrent(), "");
  const BinaryStringView text("k=v");
  SplitEnumerator<char> parts(text, "=");
  ASSERT_TRUE(parts.MoveNext());
  EXPECT_EQ(parts.GetCurrent().data(), text.data());  // a view into the text
}

}  // namespace
}  // namespace vuri
