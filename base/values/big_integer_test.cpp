#include "base/values/big_integer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"

namespace vuri {
namespace {

// The message of the exception `f` raises, or "" when it raises none.
std::wstring ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorCode(), -1);
    return e.ErrorMessage();
  }
  return L"";
}

BigInteger Big(const char* text) {
  BigInteger v;
  EXPECT_EQ(mpz_set_str(v.get(), text, 10), 0);
  return v;
}

TEST(BigIntegerTest, FromUInt64) {
  BigInteger v;
  v.InitFromUInt64(true, 0);
  EXPECT_EQ(v.Sign(), 0);
  EXPECT_EQ(v.ToString(), "0");
  v.InitFromUInt64(true, UINT64_MAX);
  EXPECT_EQ(v.ToString(), "-18446744073709551615");
  v.InitFromUInt64(false, UINT64_MAX);
  EXPECT_EQ(v.ToWString(), L"18446744073709551615");
}

TEST(BigIntegerTest, FromDigits) {
  struct Case {
    const char* digits;
    bool negative;
    const char* expected;
  };
  const Case cases[] = {
      {"", false, "0"},
      {"  \t ", true, "0"},
      {"0", true, "0"},
      {" 42 ", true, "-42"},
      {"00017", false, "17"},
      {"99999999999999999", true, "-99999999999999999"},         // 17: the 64-bit path
      {"999999999999999999", false, "999999999999999999"},       // 18: the 64-bit path
      {"999999999999999999", true, "-999999999999999999"},       // 18 negative: GMP
      {"123456789012345678901234567890", false, "123456789012345678901234567890"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(BigInteger::FromDigits(BinaryStringView(c.digits), c.negative).ToString(), c.expected);
    const std::string s(c.digits);
    EXPECT_EQ(BigInteger::FromDigits(StringView(std::wstring(s.begin(), s.end())), c.negative).ToString(),
              c.expected);
  }
}

TEST(BigIntegerTest, FromDigitsRefusesNonDigits) {
  struct Case {
    const char* text;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {" 123456789012345678x ", L"123456789012345678x"}, {"12a", L"12a"}, {"-5", L"-5"}, {"+5", L"+5"}, {"1 2", L"1 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ErrorOf([&] { BigInteger::FromDigits(BinaryStringView(c.text), false); }),
              std::wstring(L"BigInteger: Failed to parse from string \"") + c.shown +
                  L"\": The string must contain only digits");
  }
  // Byte text is shown decoded from UTF-8, bad bytes replaced.
  EXPECT_EQ(ErrorOf([] { BigInteger::FromDigits(BinaryStringView("1\xd0\xb6\xff"), true); }),
            L"BigInteger: Failed to parse from string \"1\x0436\xFFFD\": The string must contain only digits");
}

TEST(BigIntegerTest, SixtyFourBitConversions) {
  EXPECT_EQ(Big("-9223372036854775808").ToInt64(), INT64_MIN);
  EXPECT_EQ(Big("9223372036854775807").ToInt64(), INT64_MAX);
  EXPECT_EQ(ErrorOf([] { Big("9223372036854775808").ToInt64(); }),
            L"BigInteger: The value \"9223372036854775808\" doesn't fit to Int64");
  EXPECT_EQ(ErrorOf([] { Big("-9223372036854775809").ToInt64(); }),
            L"BigInteger: The value \"-9223372036854775809\" doesn't fit to Int64");
  EXPECT_EQ(Big("0").ToUInt64(), 0u);
  EXPECT_EQ(Big("18446744073709551615").ToUInt64(), UINT64_MAX);
  EXPECT_EQ(ErrorOf([] { Big("-1").ToUInt64(); }), L"BigInteger: Can't cast signed value \"-1\" to UInt64");
  EXPECT_EQ(ErrorOf([] { Big("18446744073709551616").ToUInt64(); }),
            L"BigInteger: The value \"18446744073709551616\" doesn't fit to UInt64");
}

TEST(BigIntegerTest, DivideRoundsByMode) {
  using R = DecimalRounding;
  struct Case {
    long a, b;
    R mode;
    long q;
  };
  const Case cases[] = {
      {7, 2, R::HalfAwayFromZero, 4},  {7, 2, R::HalfTowardZero, 3},  {-7, 2, R::HalfAwayFromZero, -4},
      {-7, 2, R::HalfTowardZero, -3},  {1, -2, R::HalfAwayFromZero, -1}, {1, -2, R::HalfTowardZero, 0},
      {-7, 2, R::Ceiling, -3},         {-7, 2, R::Floor, -4},           {-7, 2, R::Truncate, -3},
      {7, -2, R::Ceiling, -3},         {7, -2, R::Floor, -4},           {7, 3, R::HalfTowardZero, 2},
      {8, 3, R::HalfTowardZero, 3},    {-8, -3, R::HalfAwayFromZero, 3}, {5, 5, R::HalfTowardZero, 1},
      {0, -3, R::Ceiling, 0},          {7, 2, static_cast<R>(9), 3},    {-7, 2, static_cast<R>(-1), -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "/" + std::to_string(c.b) + " mode " + std::to_string(int(c.mode)));
    EXPECT_EQ(BigInteger::Divide(BigInteger(c.a), BigInteger(c.b), c.mode).ToInt64(), c.q);
  }
  for (R mode : {R::Ceiling, R::Floor, R::Truncate, R::HalfAwayFromZero, R::HalfTowardZero}) {
    EXPECT_EQ(ErrorOf([&] { BigInteger::Divide(BigInteger(1), BigInteger(), mode); }),
              L"BigInteger: Division by zero!");
  }
}

TEST(BigIntegerTest, CopyAndMove) {
  BigInteger a = Big("123456789012345678901234567890");
  BigInteger b(a);
  mpz_add_ui(b.get(), b.get(), 1);
  EXPECT_EQ(a.ToString(), "123456789012345678901234567890");
  BigInteger c(std::move(b));
  EXPECT_EQ(c.ToString(), "123456789012345678901234567891");
  EXPECT_EQ(b.ToString(), "0");  // NOLINT(bugprone-use-after-move): a moved-from value is zero
  a = std::move(c);
  EXPECT_EQ(c.ToString(), "0");  // NOLINT(bugprone-use-after-move)
}

TEST(Pow10UtilTest, PowersAndCache) {
  for (int n : {0, 1, 19, 20, 75, 400}) {
    BigInteger expected;
    mpz_ui_pow_ui(expected.get(), 10, n);
    EXPECT_EQ(Pow10Util::Get(n), expected) << n;
  }
  // Filling the cache to its limit; the next large request empties it first.
  for (int n = 20; Pow10Util::CachedCount() < Pow10Util::kMaxCached; ++n) Pow10Util::Get(n + 1000);
  const BigInteger held = Pow10Util::Get(1000);
  EXPECT_EQ(Pow10Util::CachedCount(), 1u);
  EXPECT_EQ(held.ToString().size(), 1001u);
  EXPECT_EQ(ErrorOf([] { Pow10Util::Get(-1); }), L"Pow10Util: Negative exponent -1 is not allowed!");
}

TEST(Pow10UtilTest, Doubles) {
  EXPECT_EQ(Pow10Util::GetDouble(0), 1.0);
  EXPECT_EQ(Pow10Util::GetDouble(19), 1e19);
  EXPECT_EQ(Pow10Util::GetDouble(23), 1e23);
  EXPECT_EQ(Pow10Util::GetDouble(308), 1e308);
  EXPECT_EQ(ErrorOf([] { Pow10Util::GetDouble(309); }), L"Pow10Util: Exponent value 309 is too big for Double!");
  EXPECT_EQ(ErrorOf([] { Pow10Util::GetDouble(-2); }), L"Pow10Util: Negative exponent -2 is not allowed!");
}

}  // namespace
}  // namespace vuri
