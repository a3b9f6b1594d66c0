#include "base/strings/char_class.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>

#include "base/codecs/exception.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace {

// Runs the checks under the given process locale too: the results must not
// depend on it.
class CharClassTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CharClassTest, CyrillicAndLatinWhateverTheProcessLocale) {
  LocaleChanger process_locale(GetParam());
  EXPECT_EQ(to_upper(L'\x0451'), L'\x0401');
  EXPECT_EQ(to_lower(L'\x0401'), L'\x0451');
  EXPECT_EQ(to_lower(L'\x042F'), L'\x044F');
  EXPECT_EQ(to_upper(L'a'), L'A');
  EXPECT_EQ(to_lower(L'Z'), L'z');
  EXPECT_EQ(to_upper(L'1'), L'1');
  EXPECT_TRUE(is_alpha(L'\x0436'));
  EXPECT_TRUE(is_alpha(L'\x0401'));
  EXPECT_TRUE(is_upper(L'\x0416'));
  EXPECT_FALSE(is_upper(L'\x0436'));
  EXPECT_TRUE(is_digit(L'7'));
  EXPECT_FALSE(is_alpha(L'7'));
  EXPECT_FALSE(is_alpha(static_cast<wchar_t>(-1)));
  EXPECT_EQ(ToUpperCopy(L"привет, World"), L"ПРИВЕТ, WORLD");
  EXPECT_EQ(icompare(L"ЁЖик", L"ёжИК"), 0);
  EXPECT_EQ(icompare(L"ЁЖик", 4, L"ёжИКи", 5), -1);
}

INSTANTIATE_TEST_SUITE_P(ProcessLocales, CharClassTest, ::testing::Values("C", "C.UTF-8"));

TEST(CharClassBytesTest, HighBytesBelongToNoClass) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char c = static_cast<char>(b);
    EXPECT_FALSE(is_space(c) || is_digit(c) || is_alpha(c) || is_upper(c)) << "byte " << b;
    EXPECT_EQ(to_upper(c), c) << "byte " << b;
    EXPECT_EQ(to_lower(c), c) << "byte " << b;
  }
  EXPECT_TRUE(is_space('\v'));
  EXPECT_TRUE(is_upper('Q'));
  EXPECT_EQ(to_upper('q'), 'Q');
}

TEST(CharClassTest, SpaceFollowsTheThreadLocale) {
  {
    LocaleChanger c_locale("C");
    EXPECT_FALSE(is_space(L'\x00A0'));
    EXPECT_FALSE(is_space(L'\x2003'));
    EXPECT_TRUE(is_space(L'\t'));
  }
  LocaleChanger utf8("C.UTF-8");
  EXPECT_TRUE(is_space(L'\x2003'));  // em space is a space in UTF-8 locales
}

TEST(CharClassTest, ComparisonWithLengths) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int expected;
  } cases[] = {
      {L"abc", L"ABCD", -1}, {L"ABCD", L"abc", 1}, {L"Abc", L"aBC", 0},
      {L"abd", L"ABC", 1},   {L"", L"", 0},        {L"a", L"", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(icompare(c.a, std::wcslen(c.a), c.b, std::wcslen(c.b)), c.expected) << c.a << " vs " << c.b;
    const std::string a(c.a, c.a + std::wcslen(c.a));
    const std::string b(c.b, c.b + std::wcslen(c.b));
    EXPECT_EQ(icompare(a.data(), a.size(), b.data(), b.size()), c.expected) << a << " vs " << b;
  }
  EXPECT_LT(icompare(L"abc", L"abd"), 0);
  EXPECT_EQ(icompare("ABc", "abC"), 0);
  EXPECT_EQ(icompare(L"abcX", L"ABCy", 3), 0);
  EXPECT_EQ(icompare("abcX", "ABCy", 3), 0);
  EXPECT_EQ(stricmp("aB", "Ab"), 0);
  EXPECT_EQ(wcsnicmp(L"aBx", L"Aby", 2), 0);
}

TEST(CharClassTest, ArrayAndStringForms) {
  wchar_t buf[] = L"ЁлКа";
  to_lower(buf, 0);
  EXPECT_STREQ(buf, L"ЁлКа");
  to_lower(buf, 4);
  EXPECT_STREQ(buf, L"ёлка");
  wchar_t out[5] = {};
  to_upper(out, L"ёлка", 4);
  EXPECT_STREQ(out, L"ЁЛКА");
  char bytes[] = "MiXeD";
  to_lower(bytes, 5);
  EXPECT_STREQ(bytes, "mixed");
  std::wstring s = L"Да";
  ToUpper(s);
  EXPECT_EQ(s, L"ДА");
  ToLower(s);
  EXPECT_EQ(s, L"да");
  EXPECT_EQ(ToUpper(StringView()), L"");
  EXPECT_EQ(ToLower(StringView(L"АБВ")), L"абв");
  EXPECT_EQ(ToLowerCopy(L"QЯ"), L"qя");
}

TEST(LocaleChangerTest, UnknownLocaleThrowsAndLeavesTheThreadLocale) {
  const locale_t before = ::uselocale(nullptr);
  try {
    LocaleChanger bad("xx_NOWHERE.UTF-8");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage().rfind(L"newlocale failed: ", 0), 0u) << std::string(e.what());
    EXPECT_EQ(e.ErrorCode(), -1);
    EXPECT_EQ(e.ErrorUserMessage(), INTERNAL_SERVER_ERROR_MSG);
  }
  EXPECT_EQ(::uselocale(nullptr), before);
}

TEST(LocaleChangerTest, NestedChangersRestoreInReverseOrder) {
  const locale_t before = ::uselocale(nullptr);
  {
    LocaleChanger outer(nullptr);
    const locale_t after_outer = ::uselocale(nullptr);
    {
      LocaleChanger inner(std::locale("C.UTF-8"));
      EXPECT_NE(::uselocale(nullptr), after_outer);
    }
    EXPECT_EQ(::uselocale(nullptr), after_outer);
  }
  EXPECT_EQ(::uselocale(nullptr), before);
}

TEST(CharacterLocaleTest, MissingLocaleFallsBackToCUtf8WithCyrillicCase) {
  std::string notice;
  const locale_t loc = detail::OpenCharacterLocale("xx_NOWHERE.UTF-8", &notice);
  ASSERT_NE(loc, nullptr);
  EXPECT_EQ(notice, "locale xx_NOWHERE.UTF-8 is not available, using C.UTF-8");
  EXPECT_EQ(static_cast<wchar_t>(::towupper_l(L'\x0451', loc)), L'\x0401');
  EXPECT_TRUE(::iswalpha_l(L'\x0436', loc));
  ::freelocale(loc);
  notice.clear();
  const locale_t present = detail::OpenCharacterLocale("C.UTF-8", &notice);
  EXPECT_TRUE(notice.empty());
  ::freelocale(present);
}

TEST(LocaleChangerTest, RussianLocaleIsShared) {
  EXPECT_EQ(&RussianLocale(), &RussianLocale());
}

}  // namespace
}  // namespace vuri
