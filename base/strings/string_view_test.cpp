#include "base/strings/string_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "base/codecs/exception.h"

namespace vuri {
namespace {

template <class F>
std::wstring ViewThrownMessage(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"<nothing thrown>";
}

TEST(StringViewTest, ConstructionFromCStringsAndStrings) {
  EXPECT_TRUE(StringView(static_cast<const wchar_t*>(nullptr)).empty());
  EXPECT_EQ(StringView(L"abc").size(), 3u);
  const std::wstring s = L"hello";
  EXPECT_EQ(StringView(s.begin() + 1, s.end()).to_string(), L"ello");
  EXPECT_EQ(StringView(s.begin(), s.begin()).size(), 0u);
  EXPECT_EQ(BinaryStringView("abc", 2).to_string(), "ab");
}

TEST(StringViewTest, CheckedAccessThrowsExactTexts) {
  const StringView v(L"ab");
  EXPECT_EQ(v[1], L'b');
  EXPECT_EQ(ViewThrownMessage([&] { (void)v[2]; }), L"ArrayView::operator[]: Index out of range");
  EXPECT_EQ(ViewThrownMessage([] { (void)StringView().front(); }), L"ArrayView::front: data is empty");
  EXPECT_EQ(ViewThrownMessage([] { (void)StringView().back(); }), L"ArrayView::back: data is empty");
}

TEST(StringViewTest, Substrings) {
  const StringView v(L"abcdef");
  EXPECT_EQ(v.substr(6).size(), 0u);
  EXPECT_EQ(ViewThrownMessage([&] { v.substr(7); }), L"StringView::substr: Index out of range");
  EXPECT_EQ(ViewThrownMessage([&] { v.substr(7, 1); }), L"StringView::substr: Index out of range");
  EXPECT_EQ(v.substr(2, 100), L"cdef");
  EXPECT_EQ(v.substr(2, 2), L"cd");
  EXPECT_EQ(v.left(2), L"ab");
  EXPECT_EQ(v.left(100), L"abcdef");
  EXPECT_EQ(v.truncated(3), L"abc");
  EXPECT_EQ(v.right(2), L"ef");
  EXPECT_EQ(v.right(100), L"abcdef");
  EXPECT_EQ(v.chopped(2), L"abcd");
  EXPECT_EQ(v.chopped(7).data(), nullptr);
  EXPECT_EQ(StringView(L" \t a b \n").trimmed(), L"a b");
  EXPECT_TRUE(StringView(L" \t\r\n").trimmed().empty());
}

TEST(StringViewTest, SearchAndContainment) {
  const StringView v(L"abcabc");
  constexpr auto npos = StringView::npos;
  struct Case {
    const wchar_t* needle;
    uint64_t from;
    uint64_t expected;
  } cases[] = {
      {L"bc", 0, 1}, {L"bc", 2, 4}, {L"bc", 5, npos}, {L"x", 0, npos},
      {L"", 3, 3},   {L"", 6, npos}, {L"abcabcd", 0, npos}, {L"c", 6, npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(v.find(c.needle, c.from), c.expected) << "needle '" << c.needle << "' from " << c.from;
    EXPECT_EQ(v.find(std::wstring(c.needle), c.from), c.expected) << "std::wstring needle " << c.needle;
  }
  EXPECT_EQ(StringView().find(L""), 0u);
  EXPECT_EQ(v.find_first_of(L"cx"), 2u);
  EXPECT_EQ(v.find_first_of(L"cx", 3), 5u);
  EXPECT_EQ(v.find_first_of(L"", 0), npos);
  EXPECT_EQ(v.find_first_of(L"a", 6), npos);
  EXPECT_EQ(v.find_first_of(std::wstring(L"b")), 1u);

  EXPECT_FALSE(StringView().contains(L""));
  EXPECT_FALSE(StringView().contains(static_cast<const wchar_t*>(nullptr)));
  EXPECT_TRUE(v.contains(static_cast<const wchar_t*>(nullptr)));
  EXPECT_TRUE(v.contains(L""));
  EXPECT_TRUE(v.contains(StringView(L"ca")));
  EXPECT_TRUE(v.contains(L'c'));
  EXPECT_FALSE(v.contains(L'z'));
  EXPECT_TRUE(v.starts_with(nullptr));
  EXPECT_TRUE(v.starts_with(L"abc"));
  EXPECT_FALSE(v.starts_with(L"abcabcx"));
  EXPECT_TRUE(v.ends_with(L""));
  EXPECT_TRUE(v.ends_with(L"cabc"));
  EXPECT_EQ(v.common_prefix(L"abx"), L"ab");
  EXPECT_EQ(v.common_prefix(L"abx").data(), v.data());
}

TEST(StringViewTest, OrderingHashAndEquality) {
  EXPECT_EQ(StringView(L"a").compare_to(L"ab"), -1);
  EXPECT_EQ(StringView(L"ab").compare_to(L"a"), 1);
  EXPECT_EQ(StringView(L"ab").compare_to(L"ab"), 0);
  EXPECT_EQ(BinaryStringView("\xC3").compare_to("a"), -1);
  EXPECT_TRUE(BinaryStringView("\xC3") < "a");
  EXPECT_TRUE(StringView(L"b") > L"a");
  EXPECT_TRUE(StringView(L"") == static_cast<const wchar_t*>(nullptr));
  EXPECT_TRUE(StringView(L"ab") != L"abc");
  EXPECT_EQ(StringView().hash(), 0u);
  // h = 'a' * 65599 + 'b'; result h ^ (h >> 16).
  const uint64_t h = 97u * 65599u + 98u;
  EXPECT_EQ(StringView(L"ab").hash(), h ^ (h >> 16));
  EXPECT_EQ(BinaryStringView("ab").hash(), h ^ (h >> 16));
  const uint64_t neg = static_cast<uint64_t>(int64_t{-1});
  EXPECT_EQ(BinaryStringView("\xFF").hash(), neg ^ (neg >> 16));
}

TEST(StringViewTest, IntegerParsing) {
  struct Case {
    const wchar_t* text;
    int64_t value;
    uint64_t end;
  } cases[] = {
      {L"  -12ab", -12, 5}, {L"+", 0, 0}, {L"-", 0, 0}, {L"", 0, 0}, {L"  ", 0, 0},
      {L"42", 42, 2}, {L"+7 ", 7, 2}, {L"x1", 0, 0}, {L"-9223372036854775808", INT64_MIN, 20},
  };
  for (const Case& c : cases) {
    uint64_t end = 99;
    EXPECT_EQ(StringView(c.text).to_int64(&end), c.value) << "text '" << c.text << "'";
    EXPECT_EQ(end, c.end) << "text '" << c.text << "'";
  }
  uint64_t end = 99;
  EXPECT_EQ(StringView(L"+5").to_uint64(&end), 0u);
  EXPECT_EQ(end, 0u);
  EXPECT_EQ(BinaryStringView(" 18446744073709551615x").to_uint64(&end), UINT64_MAX);
  EXPECT_EQ(end, 21u);

  EXPECT_EQ(StringView(L" 12").try_parse_as_int64(), 12);
  EXPECT_EQ(StringView(L"12 ").try_parse_as_int64(), std::nullopt);
  EXPECT_EQ(StringView(L"+").try_parse_as_int64(), std::nullopt);
  EXPECT_EQ(StringView(L"-3").try_parse_as_int64(), -3);
  EXPECT_EQ(StringView(L"-3").try_parse_as_uint64(), std::nullopt);
  EXPECT_EQ(BinaryStringView("18446744073709551615").try_parse_as_uint64(), UINT64_MAX);
  // Values that do not fit are refused rather than wrapped.
  EXPECT_EQ(BinaryStringView("18446744073709551616").try_parse_as_uint64(), std::nullopt);
  EXPECT_EQ(BinaryStringView("9223372036854775808").try_parse_as_int64(), std::nullopt);
  EXPECT_EQ(BinaryStringView("-9223372036854775808").try_parse_as_int64(), INT64_MIN);
}

TEST(StringViewTest, DoubleParsing) {
  struct Case {
    const char* text;
    double value;
    uint64_t end;
  } cases[] = {
      {"1.5e2", 150.0, 5}, {"12,5", 12.0, 2}, {".5", 0.5, 2},   {"5.", 5.0, 2},    {"1e3", 0.0, 0},
      {"1.2.3", 0.0, 0},   {"1-2", 0.0, 0},   {"1.5e", 0.0, 0}, {"", 0.0, 0},      {"   ", 0.0, 0},
      {"-2.5", -2.5, 4},   {" +.25x", 0.25, 5}, {"1.5e-2", 0.015, 6}, {"-", 0.0, 0}, {".", 0.0, 0},
      {"0.3", 0.3, 3},     {"1.25E+2", 125.0, 7},
  };
  for (const Case& c : cases) {
    uint64_t end = 99;
    const double narrow = BinaryStringView(c.text).to_double(&end);
    EXPECT_EQ(narrow, c.value) << "text '" << c.text << "'";
    EXPECT_EQ(end, c.end) << "text '" << c.text << "'";
    std::wstring wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(StringView(wide).to_double(&end), c.value) << "wide text '" << c.text << "'";
    EXPECT_EQ(end, c.end) << "wide text '" << c.text << "'";
  }
  EXPECT_EQ(StringView(L"2.5").try_parse_as_double(), 2.5);
  EXPECT_EQ(StringView(L"2.5 ").try_parse_as_double(), std::nullopt);
  EXPECT_EQ(StringView(L"").try_parse_as_double(), std::nullopt);
}

TEST(StringViewTest, BoolParsing) {
  struct Case {
    const wchar_t* text;
    std::optional<bool> value;
  } wide_cases[] = {
      {L" true ", true}, {L"TRUE", true}, {L"1", true},  {L"Да", true},     {L"false", false},
      {L"0", false},     {L"НЕТ", false}, {L"yes", {}},  {L"truex", {}},    {L"", {}},
      {L"  false  ", false}, {L"falsee", {}},
  };
  for (const Case& c : wide_cases) {
    EXPECT_EQ(StringView(c.text).to_bool(), c.value) << "text '" << c.text << "'";
  }
  EXPECT_EQ(BinaryStringView("True").to_bool(), true);
  EXPECT_EQ(BinaryStringView("0").to_bool(), false);
  EXPECT_EQ(BinaryStringView("\xD0\xB4\xD0\xB0").to_bool(), std::nullopt);
}

TEST(StringViewTest, CaseInsensitiveMembers) {
  EXPECT_TRUE(StringView(L"ПрИвет").iequals(L"привет"));
  EXPECT_EQ(StringView(L"abc").icompare_to(L"ABCD"), -1);
  EXPECT_EQ(StringView(L"ABCD").icompare_to(L"abc"), 1);
  EXPECT_TRUE(StringView(L"Hello").istarts_with(L"hE"));
  EXPECT_TRUE(StringView(L"Hello").istarts_with(L""));
  EXPECT_FALSE(StringView(L"He").istarts_with(L"hello"));
  EXPECT_TRUE(StringView(L"Hello").iends_with(L"LLO"));
  EXPECT_TRUE(BinaryStringView("Hello").iequals("hELLO"));
}

TEST(StringViewTest, ConcatenationAndStreams) {
  EXPECT_EQ(StringView(L"ab") + L"cd", L"abcd");
  EXPECT_EQ(StringView(L"ab") + static_cast<const wchar_t*>(nullptr), L"ab");
  EXPECT_EQ("x" + BinaryStringView("yz"), "xyz");
  std::wostringstream wos;
  wos << StringView(L"hi\0x", 4);
  EXPECT_EQ(wos.str(), std::wstring(L"hi\0x", 4));
  std::ostringstream os;
  os << BinaryStringView("abc");
  EXPECT_EQ(os.str(), "abc");
  std::wstring target = L"old";
  EXPECT_EQ(StringView(L"new").assign_to(target), L"new");
}

}  // namespace
}  // namespace vuri

// Client code outside the library's namespace finds the free operators.
TEST(StringViewOutsideTest, OperatorsFoundByArgumentLookup) {
  const vuri::StringView view(L"ab");
  EXPECT_EQ(view + L"c", L"abc");
  std::wostringstream os;
  os << view;
  EXPECT_EQ(os.str(), L"ab");
  EXPECT_EQ("x" + vuri::BinaryStringView("y"), "xy");
}
