#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fields/field_values.h"

namespace vuri {
namespace {

template <class E>
std::wstring Sorted(const std::wstring& text, bool unique) {
  FieldValue<OptArray<E>> field(DeStringify<OptArray<E>>::FromString(StringView(text)), false, false);
  const uint32_t before = field.State();
  field.Sort(unique);
  EXPECT_EQ(before, field.State());
  return field.ToString();
}

TEST(ArraySort, Cases) {
  const struct {
    const char* name;
    std::wstring (*sort)(const std::wstring&, bool);
    const wchar_t* text;
    bool unique;
    const wchar_t* sorted;
  } cases[] = {
      {"int", Sorted<int>, L"null,3,null,-1,3", false, L"null,null,-1,3,3"},
      {"int unique", Sorted<int>, L"null,3,null,-1,3", true, L"null,-1,3"},
      {"text", Sorted<std::wstring>, L"\"b\",\"B\",\"a\",\"ab\",\"\"", false, L"\"\",\"B\",\"a\",\"ab\",\"b\""},
      {"bool unique", Sorted<bool>, L"true,false,null,true,false,null", true, L"null,false,true"},
      {"double signed zero unique", Sorted<double>, L"0,-0,0", true, L"-0"},
      {"empty", Sorted<long long>, L"", true, L""},
      {"one", Sorted<long long>, L"7", true, L"7"},
      {"uuid", Sorted<boost::uuids::uuid>,
       L"80000000-0000-0000-0000-000000000000,7f000000-0000-0000-0000-000000000000", false,
       L"7f000000-0000-0000-0000-000000000000,80000000-0000-0000-0000-000000000000"},
  };
  for (const auto& c : cases) {
    const std::wstring got = c.sort(c.text, c.unique);
    if (std::string(c.name) == "double signed zero unique") {
      EXPECT_TRUE(got == L"0" || got == L"-0") << c.name;
    } else {
      EXPECT_EQ(c.sorted, got) << c.name;
    }
  }
}

TEST(ArraySort, DecimalsOfDifferentScaleAreOne) {
  OptArray<Decimal> array;
  Decimal one_digit{Decimal::DecimalPrecision(1)};
  one_digit.From(StringView(L"1.5"));
  Decimal two_digits{Decimal::DecimalPrecision(2)};
  two_digits.From(StringView(L"1.50"));
  array.push_back(two_digits);
  array.push_back(one_digit);
  FieldValue<OptArray<Decimal>> field(array, false, false);
  field.Sort(false);
  EXPECT_EQ(2u, field.Get().size());
  field.Sort(true);
  EXPECT_EQ(1u, field.Get().size());
}

// Doubles holding NaN: the sort stays in bounds and is deterministic, with
// the NaNs grouped after every number; unique never merges two NaNs.
TEST(ArraySort, NaNsAreGroupedAfterNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 rng(42);
  for (int round = 0; round < 300; ++round) {
    OptArray<double> array;
    const size_t n = rng() % 200;
    for (size_t i = 0; i < n; ++i) {
      switch (rng() % 5) {
        case 0: array.push_back(boost::none); break;
        case 1: array.push_back(nan); break;
        case 2: array.push_back(-nan); break;
        default: array.push_back(static_cast<double>(static_cast<int>(rng() % 50)) - 25.0); break;
      }
    }
    // Shuffled copies sort to the same text.
    OptArray<double> shuffled = array;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    FieldValue<OptArray<double>> a(array, false, false);
    FieldValue<OptArray<double>> b(shuffled, false, false);
    a.Sort(false);
    b.Sort(false);
    ASSERT_EQ(a.ToString(), b.ToString());

    const OptArray<double>& sorted = a.Ref();
    ASSERT_EQ(n, sorted.size());
    size_t i = 0;
    while (i < n && !sorted[i]) ++i;
    size_t numbers_end = i;
    while (numbers_end < n && sorted[numbers_end] && !std::isnan(*sorted[numbers_end])) ++numbers_end;
    for (size_t k = numbers_end; k < n; ++k) ASSERT_TRUE(sorted[k] && std::isnan(*sorted[k])) << k;
    ASSERT_TRUE(std::is_sorted(sorted.begin() + i, sorted.begin() + numbers_end));

    const size_t nans = n - numbers_end;
    a.Sort(true);
    size_t nans_after = 0;
    for (const auto& e : a.Ref()) nans_after += e && std::isnan(*e);
    EXPECT_EQ(nans, nans_after);
  }
}

TEST(ArraySort, FloatNaNsToo) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  OptArray<float> array{nan, 2.0f, boost::none, nan, 1.0f};
  FieldValue<OptArray<float>> field(array, false, false);
  field.Sort(false);
  const auto& s = field.Ref();
  EXPECT_FALSE(s[0]);
  EXPECT_EQ(1.0f, *s[1]);
  EXPECT_EQ(2.0f, *s[2]);
  EXPECT_TRUE(std::isnan(*s[3]) && std::isnan(*s[4]));
}

TEST(ArrayOrder, WholeArrays) {
  using A = FieldValue<OptArray<long long>>;
  auto less = [](const OptArray<long long>& a, const OptArray<long long>& b) {
    return A(a, false, false).IsLess(A(b, false, false));
  };
  EXPECT_TRUE(less({1, 2}, {1, 2, 0}));
  EXPECT_FALSE(less({1, 2, 0}, {1, 2}));
  EXPECT_TRUE(less({boost::none}, {0}));
  EXPECT_TRUE(less({}, {boost::none}));
  EXPECT_FALSE(less({1}, {1}));
  EXPECT_TRUE(less({1, 5}, {2, 0}));

  using D = FieldValue<OptArray<double>>;
  const double nan = std::nan("");
  EXPECT_TRUE(D(OptArray<double>{nan, 1.0}, false, false).IsLess(D(OptArray<double>{nan, 2.0}, false, false)));

  // A null array value still compares the elements it holds.
  A null_array(OptArray<long long>{1}, false, false);
  null_array.SetNull();
  EXPECT_TRUE(null_array.IsLess(A(OptArray<long long>{2}, false, false)));
}

TEST(ArrayValue, EqualityAndExchange) {
  using A = FieldValue<OptArray<long long>>;
  EXPECT_TRUE(A(OptArray<long long>{1, boost::none}, false, false).IsEqual(A(OptArray<long long>{1, boost::none}, false, false)));
  EXPECT_FALSE(A(OptArray<long long>{1}, false, false).IsEqual(A(OptArray<long long>{1, boost::none}, false, false)));
  A field(OptArray<long long>{1, 2}, false, false);
  OptArray<long long> other{3};
  field = std::move(other);
  EXPECT_TRUE((OptArray<long long>{1, 2}) == other);
  EXPECT_EQ(L"3", field.ToString());
  field.FromString(L"NULL");
  EXPECT_EQ(L"null", field.ToString());
  EXPECT_TRUE(field.IsReadable());
  field.FromString(L"null");
  EXPECT_FALSE(field.IsReadable());
}

}  // namespace
}  // namespace vuri
