#include "base/strings/stringify.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <stdexcept>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/logic/tribool.hpp>

#include "base/strings/char_class.h"

namespace vuri {
namespace {

template <class T>
std::string Narrow(const T& value) {
  return ToBinaryString(value);
}

TEST(StringifyTest, Integers) {
  EXPECT_EQ(ToWString(0), L"0");
  EXPECT_EQ(ToWString(-1), L"-1");
  EXPECT_EQ(ToWString(LLONG_MIN), L"-9223372036854775808");
  EXPECT_EQ(ToWString(ULLONG_MAX), L"18446744073709551615");
  EXPECT_EQ(ToWString(static_cast<signed char>(-128)), L"-128");
  EXPECT_EQ(ToWString(static_cast<unsigned char>(65)), L"65");
  EXPECT_EQ(ToWString(static_cast<short>(SHRT_MIN)), L"-32768");
  EXPECT_EQ(Narrow(INT_MIN), "-2147483648");
  EXPECT_EQ(Narrow(LONG_MAX), "9223372036854775807");
  EXPECT_EQ(Narrow(static_cast<unsigned long>(10)), "10");
  // Every length of number, against the standard conversion.
  std::mt19937_64 random(42);
  for (int i = 0; i < 2000; ++i) {
    const int64_t v = static_cast<int64_t>(random()) >> (random() % 64);
    EXPECT_EQ(Narrow(v), std::to_string(v)) << "value " << v;
    EXPECT_EQ(ToWString(v), std::to_wstring(v)) << "value " << v;
  }
}

TEST(StringifyTest, FloatingPointInCLocale) {
  struct Case {
    double value;
    bool is_float;
    const char* expected;
  } cases[] = {
      {0.1, false, "0.1"},        {1e20, false, "1e+20"},         {3.0, false, "3"},
      {-0.0, false, "-0"},        {0.1f, true, "0.1"},            {16777217.0, true, "1.677722e+07"},
      {1.0 / 3, false, "0.333333333333333"}, {HUGE_VAL, false, "inf"}, {-HUGE_VAL, false, "-inf"},
      {NAN, false, "nan"},        {123456789012345678.0, false, "1.23456789012346e+17"},
      {1e-5, false, "1e-05"},
  };
  LocaleChanger comma_locale("ru_RU.UTF-8");  // decimal comma must not leak in
  for (const Case& c : cases) {
    const std::string narrow = c.is_float ? Narrow(static_cast<float>(c.value)) : Narrow(c.value);
    EXPECT_EQ(narrow, c.expected) << "value " << c.value;
    const std::wstring wide = c.is_float ? ToWString(static_cast<float>(c.value)) : ToWString(c.value);
    EXPECT_EQ(wide, std::wstring(c.expected, c.expected + std::strlen(c.expected))) << "value " << c.value;
  }
}

TEST(StringifyTest, PointersBoolsAndCharacters) {
  EXPECT_EQ(ToWString(static_cast<void*>(nullptr)), L"0x0");
  EXPECT_EQ(Narrow(reinterpret_cast<void*>(0x1a2b)), "0x1A2B");
  EXPECT_EQ(ToWString(true), L"true");
  EXPECT_EQ(Narrow(false), "false");
  EXPECT_EQ(ToWString(L'ж'), L"ж");
  EXPECT_EQ(ToWString(boost::logic::tribool(true)), L"true");
  EXPECT_EQ(ToWString(boost::logic::tribool(false)), L"false");
  EXPECT_EQ(Narrow(boost::logic::tribool(boost::logic::indeterminate)), "null");
}

TEST(StringifyTest, TextsAndExceptions) {
  EXPECT_EQ(ToWString(StringView(L"as is")), L"as is");
  EXPECT_EQ(Narrow(BinaryStringView("bytes")), "bytes");
  EXPECT_EQ(ToWString(std::wstring(L"w")), L"w");
  EXPECT_EQ(ToWString(Exception(5, L"сообщение", L"user")), L"сообщение");
  EXPECT_EQ(ToWString(CommonException(L"common")), L"common");
  EXPECT_EQ(ToWString(std::runtime_error("a\xFF" "b\xD0\xB6")), L"a\xFFFD" L"bж");
  std::wstring target = L"x=";
  Append(target, 5);
  Append(target, L";");
  EXPECT_EQ(target, L"x=5;");
}

TEST(StringifyTest, TimePoints) {
  using boost::posix_time::ptime;
  EXPECT_EQ(ToWString(ptime(boost::date_time::not_a_date_time)), L"not-a-date-time");
  EXPECT_EQ(Narrow(ptime(boost::date_time::pos_infin)), "+infinity");
  const ptime t(boost::gregorian::date(2002, 1, 1),
                boost::posix_time::time_duration(10, 0, 1) + boost::posix_time::microseconds(123456));
  EXPECT_EQ(ToWString(t), L"2002-Jan-01 10:00:01.123456");
  EXPECT_EQ(Narrow(ptime(boost::gregorian::date(2002, 1, 1))), "2002-Jan-01 00:00:00");
}

TEST(StringifyTest, PaddedAndHexified) {
  struct PadCase {
    int64_t value;
    uint64_t width;
    wchar_t fill;
    const wchar_t* expected;
  } pads[] = {
      {-5, 4, L'0', L"-005"}, {-12, 3, L'0', L"-12"}, {12345, 3, L'0', L"12345"},
      {7, 2, L' ', L" 7"},    {0, 0, L'0', L"0"},      {5, 2, L'0', L"05"},
      {-12, 2, L'0', L"-12"}, {INT64_MIN, 0, L'0', L"-9223372036854775808"},
  };
  for (const PadCase& c : pads) {
    EXPECT_EQ(ToWString(Padded(c.value, c.width, c.fill)), c.expected)
        << "value " << c.value << " width " << c.width;
  }
  EXPECT_EQ(Narrow(Padded<char>(42u, 5, '*')), "***42");
  struct HexCase {
    uint64_t value;
    uint64_t width;
    const char* expected;
  } hexes[] = {
      {255, 4, "00ff"}, {0, 0, "0"}, {0, 3, "000"}, {4096, 2, "1000"}, {UINT64_MAX, 0, "ffffffffffffffff"},
  };
  for (const HexCase& c : hexes) {
    EXPECT_EQ(Narrow(Hexified(c.value, c.width)), c.expected) << "value " << c.value << " width " << c.width;
    EXPECT_EQ(ToWString(Hexified(c.value, c.width)),
              std::wstring(c.expected, c.expected + std::strlen(c.expected)));
  }
}

TEST(StringifyTest, CaseDecorators) {
  EXPECT_EQ(ToWString(Lowercased(StringView(L"ПрИвЕт ABC"))), L"привет abc");
  EXPECT_EQ(ToWString(Uppercased(StringView(L"ёж x"))), L"ЁЖ X");
  EXPECT_EQ(Narrow(Uppercased(BinaryStringView("ab\xD0\xB6"))), "AB\xD0\xB6");
  EXPECT_EQ(ToWString(Lowercased(StringView())), L"");
}

TEST(StringifyTest, Escaping) {
  using detail::EscapeMode;
  struct Case {
    const char* name;
    std::wstring text;
    EscapeMode mode;
    std::wstring expected;
  } cases[] = {
      {"empty backslash", L"", EscapeMode::Backslash, L""},
      {"empty json", L"", EscapeMode::Json, L""},
      {"empty quote", L"", EscapeMode::SingleQuote, L""},
      {"json set", std::wstring(L"\"\\\n\x01", 4), EscapeMode::Json, L"\\\"\\\\\\n\\u0001"},
      {"backslash specials", std::wstring(L"\a\v\x01", 3), EscapeMode::Backslash, std::wstring(L"\\a\\v\x01", 5)},
      {"backslash nul", std::wstring(L"a\0b", 3), EscapeMode::Backslash, L"a\\0b"},
      {"json nul", std::wstring(L"\0", 1), EscapeMode::Json, L"\\u0000"},
      {"letters", L"\b\t\n\f\r", EscapeMode::Backslash, L"\\b\\t\\n\\f\\r"},
      {"quote mode", L"it's \\\"", EscapeMode::SingleQuote, L"it''s \\\""},
      {"untouched", L"a'/\x7F\x0416", EscapeMode::Json, L"a'/\x7F\x0416"},
      {"unknown mode acts as backslash", L"\a", static_cast<EscapeMode>(9), L"\\a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToWString(Escaped(StringView(c.text), c.mode)), c.expected) << c.name;
  }
  EXPECT_EQ(Narrow(Escaped(BinaryStringView("\xC3\xA9"), EscapeMode::Json)), "\\u00C3\\u00A9");
  EXPECT_EQ(Narrow(Escaped(BinaryStringView("\xC3\xA9\""), EscapeMode::Backslash)), "\xC3\xA9\\\"");
}

TEST(StringifyTest, EscapingIntoAFixedBufferKeepsWhatFitted) {
  char buffer[8];
  StaticAllocator<char> a(buffer, 8);
  EXPECT_THROW(Stringify<detail::EscapedT<char>>::ToString(a, Escaped(BinaryStringView("abc\"\"\"\"\""))),
               Exception);
  EXPECT_EQ(a.HoldCount(), 0);
  EXPECT_EQ(std::string(buffer, a.End()), "abc\\\"\\\"");
}

TEST(StringifyTest, ShortNumberFitsASmallFixedBuffer) {
  wchar_t buffer[4];
  StaticAllocator<wchar_t> a(buffer, 4);
  Stringify<double>::ToString(a, 1.5);
  EXPECT_EQ(std::wstring(buffer, a.End()), L"1.5");
}

}  // namespace
}  // namespace vuri
