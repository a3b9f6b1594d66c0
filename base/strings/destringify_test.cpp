#include "base/strings/destringify.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "base/strings/char_class.h"

namespace vuri {
namespace {

// The message of the DeStringifyError that `f` throws.
std::wstring Refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const DeStringifyError& e) {
    EXPECT_EQ(e.ErrorCode(), -1);
    EXPECT_TRUE(e.ErrorUserMessage().empty());
    return e.ErrorMessage();
  } catch (const Exception& e) {
    return L"<other exception> " + e.ErrorMessage();
  }
  return L"<accepted>";
}

std::wstring Expected(const wchar_t* text, const wchar_t* type) {
  return std::wstring(L"Строка \"") + text + L"\" не может быть преобразована в " + type;
}

TEST(DeStringifyTest, Int64) {
  EXPECT_EQ(DeStringify<long long>::FromString(L"9223372036854775807"), INT64_MAX);
  EXPECT_EQ(DeStringify<long long>::FromString(L"-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(DeStringify<long long>::FromString(L"+42"), 42);
  EXPECT_EQ(DeStringify<long long>::FromString(BinaryStringView("007")), 7);
  for (const wchar_t* bad : {L"9223372036854775808", L" 42", L"42 ", L"4 2", L"", L"+", L"-", L"4a", L"++4"}) {
    EXPECT_EQ(Refusal([&] { DeStringify<long long>::FromString(bad); }), Expected(bad, L"Int64"))
        << "text '" << bad << "'";
  }
}

TEST(DeStringifyTest, UInt64) {
  EXPECT_EQ(DeStringify<unsigned long long>::FromString(L"18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(DeStringify<unsigned long long>::FromString(L"-0"), 0u);
  EXPECT_EQ(DeStringify<unsigned long long>::FromString(L"+7"), 7u);
  for (const wchar_t* bad : {L"18446744073709551616", L"-1", L""}) {
    EXPECT_EQ(Refusal([&] { DeStringify<unsigned long long>::FromString(bad); }), Expected(bad, L"UInt64"))
        << "text '" << bad << "'";
  }
}

TEST(DeStringifyTest, NarrowIntegersCheckTheirRange) {
  EXPECT_EQ(DeStringify<int>::FromString(L"-2147483648"), INT32_MIN);
  EXPECT_EQ(DeStringify<short>::FromString(L"32767"), 32767);
  EXPECT_EQ(Refusal([] { DeStringify<int>::FromString(L"2147483648"); }), L"Выход за пределы допустимых значений!");
  EXPECT_EQ(Refusal([] { DeStringify<short>::FromString(L"-32769"); }), L"Выход за пределы допустимых значений!");
  EXPECT_EQ(Refusal([] { DeStringify<unsigned int>::FromString(L"4294967296"); }),
            L"Выход за пределы допустимых значений!");
  EXPECT_EQ(Refusal([] { DeStringify<int>::FromString(L"x"); }), Expected(L"x", L"Int64"));
  EXPECT_EQ(DeStringify<unsigned long>::FromString(BinaryStringView("5")), 5u);
}

TEST(DeStringifyTest, FloatingPoint) {
  struct Case {
    const wchar_t* text;
    double value;
  } accepted[] = {
      {L"1.5", 1.5},     {L"-2e10", -2e10}, {L"1E-3", 1e-3}, {L"1.", 1.0},   {L".5", 0.5},
      {L"+3", 3.0},      {L"1e5", 1e5},     {L"1.e2", 100.0}, {L"0.1", 0.1}, {L"1e-400", 0.0},
  };
  for (const Case& c : accepted) {
    EXPECT_EQ(DeStringify<double>::FromString(c.text), c.value) << "text '" << c.text << "'";
  }
  EXPECT_EQ(DeStringify<double>::FromString(L"INF"), HUGE_VAL);
  EXPECT_EQ(DeStringify<double>::FromString(L"-Infinity"), -HUGE_VAL);
  EXPECT_EQ(DeStringify<double>::FromString(L"inf"), HUGE_VAL);
  EXPECT_TRUE(std::isnan(DeStringify<double>::FromString(L"nan")));
  EXPECT_TRUE(std::isnan(DeStringify<double>::FromString(L"NaN(123)")));
  EXPECT_TRUE(std::signbit(DeStringify<double>::FromString(L"-nan")));
  for (const wchar_t* bad :
       {L"1e", L"1e+", L"1,5", L"infinit", L"1e400", L" 1", L"1 ", L"", L".", L"-", L"nan(", L"0x1p3", L"1.5.3"}) {
    EXPECT_EQ(Refusal([&] { DeStringify<double>::FromString(bad); }), Expected(bad, L"Double"))
        << "text '" << bad << "'";
  }
  EXPECT_EQ(DeStringify<float>::FromString(BinaryStringView("0.1")), 0.1f);
  EXPECT_EQ(Refusal([] { DeStringify<float>::FromString(L"1e39"); }), Expected(L"1e39", L"Float"));
  // Numbers are read with a point whatever the process locale.
  LocaleChanger comma_locale("ru_RU.UTF-8");
  EXPECT_EQ(DeStringify<double>::FromString(L"2.25"), 2.25);
}

// The value of every decimal text is the one the C library's strtod /
// strtof gives under the "C" locale: normal values, halfway cases, the
// edges of the subnormal and overflow ranges, long texts and a sweep of
// printed random values.
TEST(DeStringifyTest, FloatingPointMatchesTheCLibrary) {
  const char* const texts[] = {
      "9007199254740993",        "9007199254740995",         "2.2250738585072014e-308", "2.2250738585072011e-308",
      "4.9406564584124654e-324", "2.4703282292062328e-324",  "1.7976931348623157e308",  "1.7976931348623158e308",
      "-0.0",                    "0e5",                      "0.000",                   "+.5e-3",
      "123456789012345678901234567890", "1.00000000000000011102230246251565404236316680908203125",
      "0.1000000000000000055511151231257827021181583404541015626", "7.0e-10", "-3.14159265358979323846264338327950288",
      "16777217",                "3.4028235e38",             "3.40282357e38",           "1.17549435e-38",
      "1.4e-45",                 "7e-46",                    "0.0000000000000000000000000000000000000000000000000000000000000000000000001",
      "100000000000000000000000000000000000000000000000000000000000000000000000000000e-60",
      // Mantissas of 19 and of 20 or more digits, leading zeros counted.
      "1234567890123456789",     "123456789012345.6789",     "9007199254740992.0",      "900719925474099.3e1",
      "0000000000000000012.5",   "00000000000000000012.5",   "0.000000000000000000125", "-000000000000000000.0",
      "00000000000000000009007199254740993", "0.0000000000000000001e22", "12345678901234567890e-5",
      "18446744073709563961",    "1844674407370956396.1e-1",  // 2^64 + 12345: wrapped, a small significand
  };
  locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
  auto check = [&](const std::string& text) {
    const std::wstring wide(text.begin(), text.end());
    const double d = ::strtod_l(text.c_str(), nullptr, c_locale);
    if (std::isinf(d)) {
      EXPECT_EQ(Refusal([&] { DeStringify<double>::FromString(wide); }), Expected(wide.c_str(), L"Double")) << text;
    } else {
      const double got = DeStringify<double>::FromString(wide);
      EXPECT_TRUE(got == d && std::signbit(got) == std::signbit(d)) << text << ": " << got << " != " << d;
      EXPECT_EQ(DeStringify<double>::FromString(BinaryStringView(text.data(), text.size())), d) << text;
    }
    const float f = ::strtof_l(text.c_str(), nullptr, c_locale);
    if (!std::isinf(f)) {
      const float got = DeStringify<float>::FromString(wide);
      EXPECT_TRUE(got == f && std::signbit(got) == std::signbit(f)) << text << ": " << got << " != " << f;
    }
  };
  for (const char* text : texts) check(text);
  std::mt19937_64 rng(7);
  char buffer[64];
  for (int i = 0; i < 3000; ++i) {
    const uint64_t bits = rng();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    std::snprintf(buffer, sizeof buffer, "%.*g", static_cast<int>(1 + rng() % 17), value);
    check(buffer);
  }
  // Texts as documents spell them: up to 20 digits with a point anywhere,
  // an exponent near zero, signs, leading and trailing zeros. Most of them
  // take the exact one-step conversion, the others the general one; both
  // must give the C library's value.
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    if (rng() % 4 == 0) text += (rng() % 2 != 0) ? '-' : '+';
    const int digits = 1 + static_cast<int>(rng() % 20);
    const int point = static_cast<int>(rng() % (digits + 2)) - 1;  // -1: no point
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + (d == 0 && rng() % 3 == 0 ? 0 : rng() % 10));
    }
    if (rng() % 3 == 0) {
      text += (rng() % 2 != 0) ? 'e' : 'E';
      const int exponent = static_cast<int>(rng() % 61) - 30;
      if (exponent >= 0 && rng() % 2 != 0) text += '+';
      text += std::to_string(exponent);
    }
    check(text);
  }
  ::freelocale(c_locale);
}

TEST(DeStringifyTest, Bool) {
  struct Case {
    const wchar_t* text;
    bool value;
  } accepted[] = {{L"true", true}, {L"TRUE", true}, {L"t", true},     {L"Tomorrow", true},
                  {L"1", true},    {L"false", false}, {L"0x", false}, {L"f", false}};
  for (const Case& c : accepted) {
    EXPECT_EQ(DeStringify<bool>::FromString(c.text), c.value) << "text '" << c.text << "'";
  }
  for (const wchar_t* bad : {L"", L"yes", L" 1", L"да"}) {
    EXPECT_EQ(Refusal([&] { DeStringify<bool>::FromString(bad); }), Expected(bad, L"Bool")) << "text '" << bad << "'";
  }
  EXPECT_TRUE(DeStringify<bool>::FromString(BinaryStringView("T")));
}

TEST(DeStringifyTest, Pointer) {
  EXPECT_EQ(DeStringify<void*>::FromString(L"0x1A2B"), reinterpret_cast<void*>(0x1a2b));
  EXPECT_EQ(DeStringify<void*>::FromString(BinaryStringView("1a2b")), reinterpret_cast<void*>(0x1a2b));
  EXPECT_EQ(DeStringify<void*>::FromString(BinaryStringView("0xFFFFFFFFFFFFFFFF")), reinterpret_cast<void*>(-1));
  for (const wchar_t* bad : {L"0x0000000000000001a", L"", L"   ", L"zz"}) {
    EXPECT_EQ(Refusal([&] { DeStringify<void*>::FromString(bad); }), Expected(bad, L"указатель"))
        << "text '" << bad << "'";
  }
}

TEST(DeStringifyTest, ByteTextIsShownAsAscii) {
  EXPECT_EQ(Refusal([] { DeStringify<long long>::FromString(BinaryStringView("1\xFF")); }),
            Expected(L"1\xFFFD", L"Int64"));
}

TEST(DeStringifyTest, HexToUInt32) {
  struct Case {
    const wchar_t* text;
    uint32_t value;
  } accepted[] = {{L"0x1F", 31}, {L"ffffffff", 4294967295u}, {L"000000000001", 1}, {L"0X7", 7}, {L"aB", 0xab}};
  for (const Case& c : accepted) {
    EXPECT_EQ(detail::HexToUInt32(c.text), c.value) << "text '" << c.text << "'";
  }
  struct Bad {
    const wchar_t* text;
    const wchar_t* shown;
  } refused[] = {{L"100000000", L"100000000"}, {L"0x", L""}, {L"", L""}, {L"x1", L"x1"}, {L"0xg", L"g"}};
  for (const Bad& c : refused) {
    EXPECT_EQ(Refusal([&] { detail::HexToUInt32(c.text); }),
              std::wstring(L"Строка \"") + c.shown +
                  L"\" не является числом в HEX-представлении и не может быть преобразована в тип j")
        << "text '" << c.text << "'";
  }
}

TEST(DeStringifyTest, StringsAndRethrowing) {
  EXPECT_EQ(DeStringify<std::wstring>::FromString(L"as is"), L"as is");
  EXPECT_EQ(detail::DeStringifyOrThrow<int>(std::wstring(L"12")), 12);
  try {
    detail::RethrowAsDeStringifyError([]() -> int { throw Exception(7, L"inner", L"user"); });
    FAIL() << "no exception";
  } catch (const DeStringifyError& e) {
    EXPECT_EQ(e.ErrorCode(), 7);
    EXPECT_EQ(e.ErrorMessage(), L"inner");
    EXPECT_EQ(e.ErrorUserMessage(), L"user");
    EXPECT_EQ(e.ClassSignature(), (Exception::Signature{&typeid(Exception), &typeid(DeStringifyError)}));
  }
  EXPECT_THROW(detail::RethrowAsDeStringifyError([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
}

}  // namespace
}  // namespace vuri
