#include "base/values/decimal.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"

namespace vuri {
namespace {

using R = DecimalRounding;
using S = DecimalScaling;

std::wstring DecimalErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"";
}

// The text read into a decimal of the given precision (-1: floating).
Decimal D(const char* text, int precision = -1) {
  Decimal d{Decimal::DecimalPrecision(precision)};
  d.From(std::string(text));
  return d;
}

// Plain form, then "/f" for a fixed precision: "1.38/f", "1.375".
std::wstring Shown(const Decimal& d) { return d.ToString() + (d.Precision() >= 0 ? L"/f" : L""); }

TEST(DecimalTest, ConstructionAndPrecision) {
  const Decimal two{Decimal::DecimalPrecision(2)};
  EXPECT_EQ(two.Precision(), 2);
  EXPECT_EQ(two.Scale(), 2);
  EXPECT_EQ(two.ToString(), L"0.00");
  const Decimal floating{Decimal::DecimalPrecision(-1)};
  EXPECT_EQ(floating.Precision(), -1);
  EXPECT_EQ(floating.Scale(), 0);

  Decimal d = D("1.5");
  d.SetPrecision(1024);
  EXPECT_EQ(d.Scale(), 1024);
  EXPECT_EQ(DecimalErrorOf([&] { d.SetPrecision(1025); }), L"Maximal precision is 1024 but try to set 1025");
  EXPECT_EQ(d.Scale(), 1024);
}

TEST(DecimalTest, CopyAndMove) {
  Decimal a = D("1.25", 2);
  Decimal b = D("3.5");
  const Decimal copy(a);
  a = a;  // NOLINT(clang-diagnostic-self-assign-overloaded)
  EXPECT_EQ(Shown(a), L"1.25/f");
  a = std::move(b);
  EXPECT_EQ(Shown(a), L"3.5");
  EXPECT_EQ(Shown(b), L"12.5");  // NOLINT(bugprone-use-after-move): the old value at its own scale
  Decimal moved(std::move(a));
  a = copy;  // a moved-from decimal may be assigned to
  EXPECT_EQ(Shown(a), L"1.25/f");
  Decimal::Impl impl;
  mpz_set_si(impl.value.get(), -7);
  impl.scale = 1;
  moved = std::move(impl);
  EXPECT_EQ(Shown(moved), L"-0.7");
  EXPECT_EQ(impl.value.ToString(), "0");  // NOLINT(bugprone-use-after-move)
  std::string bytes;
  D("0.05").ToExpString(StlContainerAllocator<std::string>(bytes), 2);
  EXPECT_EQ(bytes, "5.00E-2");
}

TEST(DecimalTest, SetPrecisionRounds) {
  struct Case {
    const char* text;
    int from;
    int to;
    R mode;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"1.25", 2, 1, R::HalfAwayFromZero, L"1.3/f"}, {"1.25", 2, 1, R::HalfTowardZero, L"1.2/f"},
      {"-1.25", 2, 1, R::HalfAwayFromZero, L"-1.3/f"}, {"-1.25", 2, 1, R::HalfTowardZero, L"-1.2/f"},
      {"-1.25", 2, 1, R::Ceiling, L"-1.2/f"},       {"-1.25", 2, 1, R::Floor, L"-1.3/f"},
      {"1.2345", -1, -1, R::HalfAwayFromZero, L"1.2345"}, {"1.2345", -1, 2, R::HalfAwayFromZero, L"1.23/f"},
      {"1.5", 1, 4, R::Truncate, L"1.5000/f"},      {"0", 2, -1, R::Truncate, L"0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " -> " + std::to_string(c.to));
    Decimal d = D(c.text, c.from);
    d.SetPrecision(c.to, c.mode);
    EXPECT_EQ(Shown(d), c.expected);
  }
}

TEST(DecimalTest, ArithmeticAndScaling) {
  struct Case {
    Decimal left, right;
    char op;
    S scaling;
    R mode;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {D("1.25", 2), D("0.125"), '+', S::Max, R::HalfAwayFromZero, L"1.375"},
      {D("1.25", 2), D("0.125"), '+', S::Left, R::HalfAwayFromZero, L"1.38/f"},
      {D("1.25", 2), D("0.125"), '+', S::LeftIfFixed, R::HalfAwayFromZero, L"1.38/f"},
      {D("1.25", 2), D("0.125"), '+', S::Right, R::HalfAwayFromZero, L"1.375"},
      {D("1.25"), D("0.125", 3), '+', S::Left, R::HalfAwayFromZero, L"1.375"},
      {D("1.25"), D("0.125", 3), '+', S::LeftIfFixed, R::HalfAwayFromZero, L"1.375/f"},
      {D("1.00", 2), D("3.00", 2), '/', S::Left, R::HalfAwayFromZero, L"0.33/f"},
      {D("1.00", 2), D("3.00", 2), '/', S::Left, R::Ceiling, L"0.34/f"},
      {D("-1.00", 2), D("3.00", 2), '/', S::Left, R::Floor, L"-0.34/f"},
      {D("0.01", 2), D("-2.00", 2), '/', S::Left, R::HalfAwayFromZero, L"-0.01/f"},
      {D("-7.50", 2), D("2.00", 2), '%', S::Left, R::HalfAwayFromZero, L"0.50/f"},
      {D("7.50", 2), D("-2.00", 2), '%', S::Left, R::HalfAwayFromZero, L"1.50/f"},
      {D("1.15", 2), D("1.15", 2), '*', S::Left, R::HalfAwayFromZero, L"1.32/f"},  // 1.3225
      {D("-1.15", 2), D("1.3", 1), '*', S::Max, R::HalfAwayFromZero, L"-1.50/f"},   // -1.495
      {D("5", 0), D("0.35", 2), '-', S::Left, R::HalfAwayFromZero, L"5/f"},         // 4.65
      {D("5", 0), D("0.35", 2), '-', S::Right, R::HalfAwayFromZero, L"4.65/f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.left) + L" " + wchar_t(c.op) + L" " + Shown(c.right));
    Decimal r{Decimal::DecimalPrecision(0)};
    switch (c.op) {
      case '+': r = c.left.Add(c.right, c.scaling); break;
      case '-': r = c.left.Sub(c.right, c.scaling); break;
      case '*': r = c.left.Mul(c.right, c.scaling); break;
      case '%': r = c.left.Mod(c.right, c.scaling); break;
      default: r = c.left.Div(c.right, c.scaling, c.mode); break;
    }
    EXPECT_EQ(Shown(r), c.expected);
  }
  EXPECT_EQ(DecimalErrorOf([] { D("1").Div(D("0.00", 2)); }), L"Decimal: Division by zero!");
  EXPECT_EQ(DecimalErrorOf([] { D("1").Mod(D("0")); }), L"Decimal: Division by zero!");
  EXPECT_EQ(DecimalErrorOf([] { D("0.0", 1).Reverse(); }), L"Decimal: Inversion of zero!");
  EXPECT_EQ(Shown(D("3", 0).Reverse()), L"0/f");
  EXPECT_EQ(Shown(D("3", 2).Reverse()), L"0.33/f");
  EXPECT_EQ(Shown(D("-2", 0).Reverse()), L"-1/f");
  EXPECT_EQ(Shown(-D("1.5", 2)), L"-1.50/f");
  EXPECT_EQ(Shown(D("-1.5").Abs()), L"1.5");
}

TEST(DecimalTest, GmpAllocatesThroughTheLibrary) {
  void* (*allocate)(size_t) = nullptr;
  void* (*reallocate)(void*, size_t, size_t) = nullptr;
  void (*release)(void*, size_t) = nullptr;
  mp_get_memory_functions(&allocate, &reallocate, &release);
  EXPECT_EQ(allocate, &DecimalGmpAllocate);
  EXPECT_EQ(reallocate, &DecimalGmpReallocate);
  EXPECT_EQ(release, &DecimalGmpFree);
}

TEST(DecimalTest, ComparisonAndHash) {
  EXPECT_TRUE(D("1.5") == D("1.50", 2));
  EXPECT_TRUE(D("1.5") < D("1.51"));
  EXPECT_TRUE(D("-1.5") < D("0.1"));
  EXPECT_TRUE(D("2") > D("1.999"));
  EXPECT_TRUE(D("0.00", 2) == D("0"));
  // Equal values hash alike whatever their scales.
  const char* same[][2] = {{"1.5", "1.50"}, {"-1.5", "-1.500"}, {"0", "0.000"}, {"100", "100.00"}};
  for (const auto& pair : same) {
    Decimal a = D(pair[0]);
    Decimal b = D(pair[1]);
    b.SetPrecision(static_cast<int>(std::string(pair[1]).size()));  // keep the trailing zeros
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash()) << pair[0] << " " << pair[1];
  }
  EXPECT_NE(D("1.5").Hash(), D("-1.5").Hash());
  EXPECT_NE(D("1.5").Hash(), D("15").Hash());
}

TEST(DecimalTest, IntegerParts) {
  EXPECT_EQ(D("2.50", 2).ToInteger(), 3);
  EXPECT_EQ(D("-2.50", 2).ToInteger(), -2);
  EXPECT_EQ(D("-2.51", 2).ToInteger(), -3);
  EXPECT_EQ(D("-2.50", 2).Floor(), -3);
  EXPECT_EQ(D("-2.50", 2).Ceil(), -2);
  EXPECT_EQ(Shown(D("-2.50", 2).IntegerPart()), L"-2");
  EXPECT_EQ(Shown(D("-1.25", 2).FractionPart()), L"-0.25/f");
  EXPECT_EQ(Shown(D("-1.25", 2).FloorValue()), L"-2.00/f");
  EXPECT_EQ(Shown(D("-1.25", 2).CeilValue()), L"-1.00/f");
  EXPECT_EQ(D("12.345").IntFract(), 345u);
  EXPECT_EQ(D("-1.25").IntFract(), 75u);
  EXPECT_EQ(D("2.5").ToUInteger(), 3u);
  EXPECT_EQ(DecimalErrorOf([] { D("-0.40", 2).ToUInteger(); }), L"Decimal: Can't cast signed value \"-0.40\" to UInt64");
  EXPECT_EQ(DecimalErrorOf([] { (void)static_cast<int>(D("2147483648")); }), L"Выход за пределы допустимых значений!");
  EXPECT_EQ(static_cast<unsigned int>(D("4294967295")), 4294967295u);
  EXPECT_EQ(DecimalErrorOf([] { (void)static_cast<unsigned int>(D("4294967296")); }),
            L"Выход за пределы допустимых значений!");
  EXPECT_EQ(DecimalErrorOf([] { D("9223372036854775808").ToInteger(); }),
            L"BigInteger: The value \"9223372036854775808\" doesn't fit to Int64");
}

TEST(DecimalTest, FromWholeAndFraction) {
  struct Case {
    int precision;
    bool negative;
    uint64_t whole, fraction;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {3, false, 5, 25, L"5.025/f"}, {3, false, 5, 2500, L"5.250/f"}, {1, false, 5, 25, L"5.3/f"},
      {0, false, 5, 7, L"5/f"},       {-1, false, 5, 25, L"5.25"},     {-1, false, 5, 2500, L"5.2500"},
      {-1, false, 5, 5, L"5.5"},      {-1, true, 0, 5, L"-0.5"},       {2, false, 0, 0, L"0.00/f"},
      {-1, true, 0, 0, L"0"},
  };
  for (const Case& c : cases) {
    Decimal d{Decimal::DecimalPrecision(c.precision)};
    d.From(c.negative, c.whole, c.fraction);
    EXPECT_EQ(Shown(d), c.expected) << c.whole << "." << c.fraction << " at " << c.precision;
  }
  Decimal d{Decimal::DecimalPrecision(-1)};
  d.From(int64_t{-5}, 25);
  EXPECT_EQ(d.ToString(), L"-5.25");
}

TEST(DecimalTest, ParseAndPlainForm) {
  struct Case {
    const char* text;
    int precision;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {" -1,5e1 ", -1, L"-15"}, {"1e0000000000002", -1, L"100"}, {"0.000", -1, L"0"},   {"0.000", 2, L"0.00/f"},
      {"1.005", 2, L"1.01/f"},  {"-1.005", 2, L"-1.01/f"},        {"1.50", -1, L"1.5"},  {"100.00", -1, L"100"},
      {"1.5e-3", -1, L"0.0015"}, {"12e3", -1, L"12000"},          {"5.", -1, L"5"},      {".5", -1, L"0.5"},
      {"-.5", -1, L"-0.5"},     {"5,25", -1, L"5.25"},            {"+7", -1, L"7"},      {"-0.05", -1, L"-0.05"},
      {"1234.5", 3, L"1234.500/f"}, {"1.25e1", -1, L"12.5"},      {"10e-1", -1, L"1.0"}, {"-0", -1, L"0"},
      {"123456789012345678901234567890.5", -1, L"123456789012345678901234567890.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shown(D(c.text, c.precision)), c.expected);
    const std::string s(c.text);
    Decimal wide{Decimal::DecimalPrecision(c.precision)};
    wide.From(std::wstring(s.begin(), s.end()));
    EXPECT_EQ(Shown(wide), c.expected);
  }
}

TEST(DecimalTest, ParseRefusals) {
  const char* refused[] = {"1e10000", "1.5.2", "1 000", "0x10", "1e", "+", ".", "-.", "e5", "  ", "1,5.2", "--1"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    Decimal d = D("3.25", 2);
    EXPECT_EQ(DecimalErrorOf([&] { d.From(std::string(text)); }),
              L"Decimal: Failed to parse from string \"" + std::wstring(text, text + std::string(text).size()) + L"\"");
    EXPECT_EQ(Shown(d), L"3.25/f");
    EXPECT_FALSE(IsDecimal(std::string(text), &d));
  }
  Decimal d = D("1");
  EXPECT_EQ(DecimalErrorOf([&] { d.From(std::string()); }), L"Decimal: Failed to initialize from empty string");
  EXPECT_EQ(DecimalErrorOf([&] { d.From(std::string("1\xff")); }), L"Decimal: Failed to parse from string \"1\xFFFD\"");
  EXPECT_FALSE(IsDecimal(std::string(), &d));
  Decimal out{Decimal::DecimalPrecision(2)};
  EXPECT_TRUE(IsDecimal(std::wstring(L"12"), &out));
  EXPECT_EQ(out.ToString(), L"12.00");
}

TEST(DecimalTest, ConversionTraits) {
  EXPECT_EQ(Shown(DeStringify<Decimal>::FromString(BinaryStringView("1.005"))), L"1.01/f");
  EXPECT_EQ(Shown(DeStringify<Decimal>::FromString(StringView(L" 7 "))), L"7.00/f");
  EXPECT_EQ(DecimalErrorOf([] { DeStringify<Decimal>::FromString(StringView(L"x")); }),
            L"Decimal: Failed to parse from string \"x\"");
  std::wstring wide;
  Stringify<Decimal>::ToString(StlContainerAllocator<std::wstring>(wide), D("-0.05"));
  EXPECT_EQ(wide, L"-0.05");
  std::string bytes;
  Stringify<Decimal>::ToString(StlContainerAllocator<std::string>(bytes), D("1.5", 4));
  EXPECT_EQ(bytes, "1.5000");
  std::ostringstream out;
  out << D("1234.5", 3);
  EXPECT_EQ(out.str(), "1234.500");
}

TEST(DecimalTest, StreamInput) {
  Decimal d = D("0", 2);
  std::wistringstream wide(L"  1.005 -2e1");
  wide >> d;
  EXPECT_EQ(Shown(d), L"1.01/f");
  wide >> d;
  EXPECT_EQ(Shown(d), L"-20.00/f");
  EXPECT_EQ(DecimalErrorOf([&] { wide >> d; }), L"Decimal: Failed to initialize from empty string");

  Decimal f = D("0");
  std::istringstream bytes("3,25 4\xff");
  bytes >> f;
  EXPECT_EQ(Shown(f), L"3.25");
  EXPECT_EQ(DecimalErrorOf([&] { bytes >> f; }), L"Decimal: Failed to initialize from empty string");
  EXPECT_TRUE(bytes.bad());
  EXPECT_EQ(Shown(f), L"3.25");
}

TEST(DecimalTest, ArrayPrecision) {
  OptArray<Decimal> array{D("1.25"), boost::none, D("-3.456", 3)};
  SetArrayDecimalPrecision(array, -1);
  EXPECT_EQ(Shown(*array[2]), L"-3.456/f");
  SetArrayDecimalPrecision(array, -2);
  EXPECT_EQ(Shown(*array[2]), L"-3.456");
  SetArrayDecimalPrecision(array, 1);
  EXPECT_EQ(Shown(*array[0]), L"1.3/f");
  EXPECT_FALSE(array[1]);
  EXPECT_EQ(Shown(*array[2]), L"-3.5/f");
  EXPECT_EQ(DecimalErrorOf([&] { SetArrayDecimalPrecision(array, 2000); }), L"Maximal precision is 1024 but try to set 2000");
  EXPECT_EQ(Shown(*array[0]), L"1.3/f");
  OptArray<Decimal> absent{boost::none, boost::none};
  EXPECT_EQ(DecimalErrorOf([&] { SetArrayDecimalPrecision(absent, 2000); }), L"");
}

TEST(DecimalTest, ArrayText) {
  OptArray<Decimal> array;
  std::istringstream in("1.5,null,2");
  in >> array;
  ASSERT_EQ(array.size(), 3u);
  EXPECT_EQ(Shown(*array[0]), L"1.50/f");
  EXPECT_FALSE(array[1]);
  EXPECT_EQ(Shown(*array[2]), L"2.00/f");
  std::ostringstream out;
  out << array;
  EXPECT_EQ(out.str(), "1.50,null,2.00");

  // The word read is "1.5,"; its empty second piece fails, the array stays.
  std::wistringstream spaced(L"1.5, 2");
  try {
    spaced >> array;
    ADD_FAILURE() << "no error";
  } catch (const DeStringifyError& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Decimal: Failed to initialize from empty string");
  }
  EXPECT_EQ(array.size(), 3u);
}

TEST(DecimalTest, ExponentForm) {
  struct Case {
    const char* text;
    int digits;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"123.45", 3, L"1.234E2"}, {"123.45", -1, L"1.2345E2"}, {"123.45", 0, L"1E2"}, {"123.45", 6, L"1.234500E2"},
      {"0.05", 2, L"5.00E-2"},   {"0.05", -1, L"5E-2"},       {"5", -1, L"5"},       {"1.00", -1, L"1"},
      {"0", 3, L"0"},            {"-123.45", 1, L"-1.2E2"},
  };
  for (const Case& c : cases) {
    Decimal d{Decimal::DecimalPrecision(-1)};
    d.From(std::string(c.text));
    if (std::string(c.text) == "1.00") d.SetPrecision(2);
    EXPECT_EQ(d.ToExpString(c.digits), c.expected) << c.text << " " << c.digits;
  }
}

TEST(DecimalTest, PrecisionFromString) {
  struct Case {
    std::string text;
    bool ignore_zeros;
    int expected;
  };
  const Case cases[] = {
      {"12", false, 2},      {"1.5", false, 2}, {"1.125", false, 3},   {"1,12345", false, 5},
      {"1.5000", false, 4},  {"1.5000", true, 2}, {"1.2.3", false, 3}, {"  ", false, 2},
      {"1." + std::string(2000, '7'), false, 1024}, {"1." + std::string(1023, '7'), false, 1023},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPrecisionFromString(c.text, c.ignore_zeros), c.expected) << c.text;
}

TEST(DecimalTest, FromDouble) {
  struct Case {
    double value;
    int precision;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {0.1, -1, L"0.1"},
      {0.1 + 0.2, -1, L"0.3"},
      {123.456, -1, L"123.456"},
      {-0.05, -1, L"-0.05"},
      {1e-5, -1, L"0.00001"},
      {9.999999999999998, -1, L"10"},
      {0.9999999999999999, -1, L"1.0"},
      {1.0 / 3, -1, L"0.333333333333333"},
      {1234567890123456.0, -1, L"1234567890123460"},
      {12345678901234567.0, -1, L"12345678901234568"},
      {1e20, -1, L"100000000000000000000"},
      {2.675, 2, L"2.68/f"},
      {-0.0, -1, L"0"},
      {-0.0, 2, L"0.00/f"},
      {-7.0, 3, L"-7.000/f"},
      {1e-300, -1, nullptr},
      {static_cast<double>(0.1f), -1, L"0.100000001490116"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Decimal d{Decimal::DecimalPrecision(c.precision)};
    d.From(c.value);
    if (c.expected) {
      EXPECT_EQ(Shown(d), c.expected);
    } else {
      EXPECT_EQ(d.Scale(), 300);
      EXPECT_EQ(d.ToExpString(-1), L"1E-300");
    }
  }
  Decimal f{Decimal::DecimalPrecision(-1)};
  f.From(0.1f);
  EXPECT_EQ(f.ToString(), L"0.100000001490116");

  Decimal d = D("1.25", 2);
  EXPECT_EQ(DecimalErrorOf([&] { d.From(4.9e-324); }), L"Pow10Util: Exponent value 324 is too big for Double!");
  EXPECT_EQ(DecimalErrorOf([&] { d.From(std::nan("")); }),
            L"Decimal: Failed to convert double value \"nan\": It has non-numeric value!");
  EXPECT_NE(DecimalErrorOf([&] { d.From(-HUGE_VAL); }), L"");
  EXPECT_EQ(Shown(d), L"1.25/f");
}

TEST(DecimalTest, ToDouble) {
  EXPECT_EQ(D("1.5").ToDouble(), 1.5);
  EXPECT_EQ(D("-0.05").ToDouble(), -0.05);
  EXPECT_EQ(D("123456.789").ToDouble(), 123456.789);
  EXPECT_EQ(static_cast<double>(D("-2.25")), -2.25);
  EXPECT_EQ(D("12.345").Fract(), 0.345);
  EXPECT_EQ(D("-1.25").Fract(), 0.75);
  // A fraction longer than 308 digits rounds to 308 first.
  EXPECT_EQ(D(("0." + std::string(400, '9')).c_str()).ToDouble(), 1.0);
  EXPECT_EQ(D(("-2." + std::string(350, '0') + "1").c_str()).ToDouble(), -2.0);
  const std::string huge = "1" + std::string(400, '0');
  EXPECT_EQ(DecimalErrorOf([&] { D(huge.c_str()).ToDouble(); }),
            L"Decimal: Failed to convert value " + std::wstring(huge.begin(), huge.end()) + L" to double");
  EXPECT_EQ(DecimalErrorOf([] { (void)static_cast<float>(D("3.5e38")); }), L"Выход за пределы допустимых значений!");
  EXPECT_EQ(static_cast<float>(D("3.4e38")), 3.4e38f);
}

}  // namespace
}  // namespace vuri
