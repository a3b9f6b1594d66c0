#include "base/codecs/regexp.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

namespace vuri {
namespace {

RegExp Re(const wchar_t* pattern, unsigned long long flags = RegExp::PERL) {
  return RegExp(std::wstring(pattern), flags);
}

TEST(RegExp, MatchesAndSearch) {
  struct Case {
    const wchar_t* pattern;
    unsigned long long flags;
    const wchar_t* subject;
    bool matches;
    bool found;
  } cases[] = {
      {L"abc", RegExp::PERL, L"abc", true, true},
      {L"abc", RegExp::PERL, L"xabc", false, true},
      {L"ABC", RegExp::ICASE, L"abc", true, true},
      {L"ABC", RegExp::PERL, L"abc", false, false},
      {L"(?<=x)a", RegExp::PERL, L"xa", false, true},
      {L"\\d{8}", RegExp::PERL, L"20261213", true, true},
  };
  for (const Case& c : cases) {
    const RegExp re = Re(c.pattern, c.flags);
    EXPECT_EQ(re.Matches(std::wstring(c.subject)), c.matches) << c.pattern << " / " << c.subject;
    EXPECT_EQ(re.Search(StringView(c.subject)), c.found) << c.pattern << " / " << c.subject;
  }
}

TEST(RegExp, SearchPositionsAndContinuousFlag) {
  RegExpMatchResult result;
  const std::wstring subject = L"xabc";
  ASSERT_TRUE(Re(L"abc").Search(subject, result, 0));
  EXPECT_EQ(result.PositionOf(0ul), 1);
  EXPECT_EQ(result.LengthOf(0ul), 3);
  EXPECT_EQ(result[0ul], L"abc");
  EXPECT_EQ(result.StartOf(0), subject.data() + 1);
  EXPECT_EQ(result.EndOf(0), subject.data() + 4);
  EXPECT_FALSE(Re(L"b").Search(std::wstring(L"ab"), result, RegExp::MATCH_CONTINUOUS));
  EXPECT_TRUE(Re(L"b").Search(std::wstring(L"ab"), result, 0));
}

TEST(RegExp, GroupsThatDidNotTakePart) {
  RegExpMatchResult result;
  const std::wstring subject = L"a";
  ASSERT_TRUE(Re(L"(a)(b)?").Match(subject, result));
  EXPECT_EQ(result.Size(), 3u);
  EXPECT_FALSE(result.Matched(2ul));
  EXPECT_EQ(result[2ul].data(), nullptr);
  EXPECT_EQ(result[2ul].size(), 0u);
  EXPECT_EQ(result.PositionOf(2ul), -1);
  EXPECT_EQ(result.LengthOf(2ul), 0);
  EXPECT_EQ(result.StartOf(2), nullptr);
  EXPECT_EQ(result.EndOf(2), nullptr);
  EXPECT_FALSE(result.Matched(7ul));
  EXPECT_EQ(result.PositionOf(7ul), -1);
  // A failed match still reports the number of groups.
  EXPECT_FALSE(Re(L"(a)(b)?").Match(std::wstring(L"zz"), result));
  EXPECT_EQ(result.Size(), 3u);
}

TEST(RegExp, NamedGroups) {
  RegExpMatchResult result;
  const std::wstring subject = L"P3W";
  ASSERT_TRUE(Re(L"P(?'WEEKS'\\d+)W(?<DAYS>\\d+)?").Match(subject, result));
  EXPECT_TRUE(result.Matched(StringView(L"WEEKS")));
  EXPECT_EQ(result[StringView(L"WEEKS")], L"3");
  EXPECT_EQ(result.PositionOf(StringView(L"WEEKS")), 1);
  EXPECT_EQ(result.LengthOf(StringView(L"WEEKS")), 1);
  EXPECT_FALSE(result.Matched(StringView(L"DAYS")));
  EXPECT_EQ(result.PositionOf(StringView(L"DAYS")), -1);
  EXPECT_FALSE(result.Matched(StringView(L"NOPE")));
  EXPECT_EQ(result.PositionOf(StringView(L"NOPE")), -1);
  EXPECT_EQ(result.LengthOf(StringView(L"NOPE")), 0);
  EXPECT_EQ(result[StringView(L"NOPE")].data(), nullptr);
}

TEST(RegExp, NeverFilledResultAndMissingPattern) {
  RegExpMatchResult fresh;
  EXPECT_EQ(fresh.Size(), 0u);
  try {
    fresh.Matched(0ul);
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Attempt to access an uninitialzed boost::match_results<> class.");
  }
  EXPECT_THROW(fresh.PositionOf(StringView(L"x")), std::logic_error);
  const RegExp empty;
  EXPECT_EQ(empty.Str(), L"");
  try {
    empty.Search(std::wstring(L"abc"));
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid regular expression object");
  }
  EXPECT_THROW(empty.Matches(std::wstring(L"abc")), std::invalid_argument);
}

TEST(RegExp, InvalidPatternAndAssign) {
  EXPECT_THROW(Re(L"(abc"), boost::regex_error);
  RegExp re = Re(L"ABC", RegExp::ICASE);
  EXPECT_TRUE(re.Matches(std::wstring(L"abc")));
  re.Assign(std::wstring(L"ABC"));
  EXPECT_FALSE(re.Matches(std::wstring(L"abc")));
  EXPECT_EQ(re.Str(), L"ABC");
  EXPECT_THROW(re.Assign(std::wstring(L"[")), boost::regex_error);
  EXPECT_EQ(re.Str(), L"ABC");
  EXPECT_TRUE(re.Matches(std::wstring(L"ABC")));
}

// A pattern compiled with the engine's no-exception option that does not
// compile leaves the expression in the engine's failed state: searching finds
// nothing, in the wide and the 8-bit class alike.
TEST(RegExp, SearchInFailedStateFindsNothing) {
  const unsigned long long no_except = boost::regex_constants::no_except;
  for (const wchar_t* pattern : {L"(abc", L"[", L"a{2,1}"}) {
    const RegExp re(StringView(pattern), no_except);
    RegExpMatchResult result;
    EXPECT_FALSE(re.Search(std::wstring(L"abc")));
    EXPECT_FALSE(re.Search(std::wstring(L"abc"), result, 0)) << pattern;
    const RegExp copy = re;
    EXPECT_FALSE(copy.Search(StringView(L"(abc")));
  }
  const BinaryRegExp bytes(BinaryStringView("(abc"), no_except);
  BinaryRegExpMatchResult result;
  EXPECT_FALSE(bytes.Search(std::string("(abc")));
  EXPECT_FALSE(bytes.Search(std::string("(abc"), result, 0));
  // A pattern that compiles keeps working under the option.
  EXPECT_TRUE(RegExp(StringView(L"b"), no_except).Search(std::wstring(L"abc")));
}

TEST(RegExp, CopiesOutliveTheirSource) {
  RegExp copy;
  {
    const RegExp source = Re(L"a+b");
    copy = source;
  }
  EXPECT_TRUE(copy.Matches(std::wstring(L"aab")));
  RegExp moved(std::move(copy));
  EXPECT_TRUE(moved.Search(std::wstring(L"xab")));
}

TEST(RegExp, ReplaceWithFormatAndCallback) {
  const RegExp re = Re(L"(\\d+)");
  EXPECT_EQ(re.Replace(std::wstring(L"a1b22c"), std::wstring(L"<$1>")), L"a<1>b<22>c");
  EXPECT_EQ(re.Replace(StringView(L"a1b"), StringView(L"[$&]")), L"a[1]b");
  const auto brackets = [](const RegExpMatchResult& m) {
    return L"[" + m[0ul].to_string() + L"]";
  };
  EXPECT_EQ(re.Replace(std::wstring(L"x1yy22z"), brackets), L"x[1]yy[22]z");
  EXPECT_EQ(re.Replace(std::wstring(L"none"), brackets), L"none");
  EXPECT_THROW(re.Replace(std::wstring(L"a1"), RegExp::Callback()), std::bad_function_call);
}

TEST(RegExp, TextFormIsThePattern) {
  std::wstring text = L"re=";
  StlContainerAllocator<std::wstring> wide(text);
  {
    detail::AllocatorTransaction<wchar_t> t(wide);
    t.AppendPiece([](const Allocator<wchar_t>& a) { Stringify<RegExp>::ToString(a, Re(L"a+b")); });
  }
  EXPECT_EQ(text, L"re=a+b");
  std::string bytes;
  StlContainerAllocator<std::string> narrow(bytes);
  Stringify<BinaryRegExp>::ToString(narrow, BinaryRegExp(std::string("^x$"), BinaryRegExp::PERL));
  EXPECT_EQ(bytes, "^x$");
}

TEST(BinaryRegExp, BytesAndPositions) {
  const BinaryRegExp re(std::string("^(.*)(\\d{8})(.zip)$"), BinaryRegExp::PERL);
  BinaryRegExpMatchResult result;
  const std::string name = "logs_20261213.zip";
  ASSERT_TRUE(re.Match(name, result));
  EXPECT_EQ(result[2ul], "20261213");
  EXPECT_EQ(result.PositionOf(2ul), 5);
  EXPECT_EQ(re.Replace(name, std::string("$2")), "20261213");
  EXPECT_EQ(re.Replace(std::string("a.zip"),
                       [](const BinaryRegExpMatchResult& m) { return m[0ul].to_string(); }),
            "a.zip");
}

}  // namespace
}  // namespace vuri
