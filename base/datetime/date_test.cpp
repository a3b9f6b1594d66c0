#include "base/datetime/date.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/datetime/date_delta.h"
#include "base/datetime/test_support.h"

namespace vuri {
namespace {

using testing::CatchFailure;
using testing::Thrown;

const wchar_t kDateLimits[] = L"Выход за пределы допустимых значений при создании даты";
const wchar_t kDateShiftFailure[] = L"Значение даты выходит за границы допустимых значений";

Date Special(std::uint32_t n) { return detail::DateFromDayNumber(n); }

TEST(DateTest, DefaultAndSpecials) {
  const Date d;
  EXPECT_FALSE(d.IsValid());
  EXPECT_TRUE(d.IsNotValid());
  EXPECT_EQ(d.ToString(), L"not-a-datetime");
  EXPECT_TRUE(Special(DATE_POS_INFINITY).IsValid());
  EXPECT_TRUE(Special(DATE_NEG_INFINITY).IsValid());
  EXPECT_EQ(Special(DATE_POS_INFINITY).ToString(), L"infinity");
  EXPECT_EQ(Special(DATE_NEG_INFINITY).ToString(), L"-infinity");
  EXPECT_EQ(STR_NOT_A_DATE, L"not-a-datetime");
  EXPECT_EQ(STRLEN_NOT_A_DATE, 14u);
  for (std::uint32_t n : {DATE_POS_INFINITY, DATE_NEG_INFINITY, DATE_NOT_A_DATE}) {
    auto t = CatchFailure([&] { Special(n).Year(); });
    EXPECT_EQ(t.kind, "out_of_range") << n;
    EXPECT_EQ(t.what, "Year is out of valid range: 1400..10000") << n;
  }
}

TEST(DateTest, ConstructionFromParts) {
  struct Case {
    const char* name;
    int y, m, d;
    int code;
    std::wstring message;  // empty: succeeds
  } cases[] = {
      {"29 Feb 2024", 2024, 2, 29, 0, L""},
      {"29 Feb 2023", 2023, 2, 29, 32001, L"Некорректная дата 29.2.2023"},
      {"31 Apr 2024", 2024, 4, 31, 32001, L"Некорректная дата 31.4.2024"},
      {"0 Jan 2024", 2024, 1, 0, 32001, L"Некорректная дата 0.1.2024"},
      {"year 1399", 1399, 1, 1, 32001,
       L"Значение года 1399 выходит за границы диапазона [1400..9999]"},
      {"year 10000", 10000, 1, 1, 32001,
       L"Значение года 10000 выходит за границы диапазона [1400..9999]"},
      {"month 13", 2024, 13, 1, -1, kDateLimits},
      {"month 0", 2024, 0, 1, -1, kDateLimits},
      {"day -1", 2024, 1, -1, -1, kDateLimits},
  };
  for (const Case& c : cases) {
    auto t = CatchFailure([&] { Date(c.y, c.m, c.d); });
    if (c.message.empty()) {
      EXPECT_EQ(t.kind, "none") << c.name;
      continue;
    }
    EXPECT_EQ(t.kind, "warning") << c.name;
    EXPECT_EQ(t.code, c.code) << c.name;
    EXPECT_EQ(t.message, c.message) << c.name;
  }
  // The month name form passes its number unchanged.
  EXPECT_EQ(CatchFailure([] { Date(2024, MonthName(static_cast<MonthName::Value>(13)), 1); }).message,
            L"Некорректная дата 1.13.2024");
}

TEST(DateTest, OrderingOfSpecials) {
  const Date nad, pos = Special(DATE_POS_INFINITY), neg = Special(DATE_NEG_INFINITY);
  EXPECT_GT(nad, Date(9999, 12, 31));
  EXPECT_LT(nad, pos);
  EXPECT_LT(neg, Date(1400, 1, 1));
  EXPECT_EQ(nad, Date());
}

TEST(DateTest, CalendarQueries) {
  EXPECT_EQ(Date(2100, 2, 10).EndOfMonth(), Date(2100, 2, 28));
  EXPECT_EQ(Date(2000, 2, 10).EndOfMonth(), Date(2000, 2, 29));
  EXPECT_EQ(Date(2023, 11, 5).EndOfMonth(), Date(2023, 11, 30));
  EXPECT_EQ(Date(1970, 1, 1).DayOfWeek().ToIntValue(), 4);
  EXPECT_EQ(Date(2000, 1, 1).DayOfWeek().ToIntValue(), 6);
  EXPECT_EQ(Date(1400, 1, 1).JulianDay(), Date(1400, 1, 1).DayNumber());
  EXPECT_EQ(Date(9999, 12, 31).JulianDay(), 5373484u);
  EXPECT_EQ(Date(2024, 5, 7).MonthName().int_value(), 5);
  EXPECT_EQ(Date(1400, 1, 1).ToString(), L"1400-01-01");
  EXPECT_EQ(Date(2024, 2, 9).ToString(), L"2024-02-09");
  const Date after_last(boost::gregorian::date(9999, 12, 31) + boost::gregorian::days(1));
  EXPECT_EQ(after_last.ToString(), L"10000-01-01");
  // EndOfMonth in the year 10000 goes through the checked construction.
  EXPECT_EQ(CatchFailure([&] { after_last.EndOfMonth(); }).code, 32001);
  EXPECT_EQ(Date(2024, 2, 9).to_boost_date(), boost::gregorian::date(2024, 2, 9));
}

TEST(DateTest, SettersDoNotClamp) {
  Date d(2024, 2, 29);
  auto t = CatchFailure([&] { d.SetYear(2023); });
  EXPECT_EQ(t.message, L"Некорректная дата 29.2.2023");
  EXPECT_EQ(d, Date(2024, 2, 29));
  Date april(2024, 4, 10);
  EXPECT_EQ(CatchFailure([&] { april.SetDay(31); }).message, L"Некорректная дата 31.4.2024");
  EXPECT_EQ(CatchFailure([&] { april.SetMonth(13); }).message, L"Некорректная дата 10.13.2024");
  EXPECT_EQ(CatchFailure([&] { april.SetMonth(-1); }).message, kDateLimits);
  april.SetMonth(MonthName::May);
  EXPECT_EQ(april, Date(2024, 5, 10));
  april.SetYear(2030);
  april.SetDay(31);
  EXPECT_EQ(april, Date(2030, 5, 31));
}

TEST(DateArithmeticTest, DeltaShifts) {
  struct Case {
    const char* name;
    Date from;
    DateDelta delta;
    bool subtract;
    Date expected;
  } cases[] = {
      {"31 Jan + 1 month", Date(2023, 1, 31), DateDelta({1, DateSteps::Months}), false,
       Date(2023, 2, 28)},
      {"28 Feb + 1 month", Date(2023, 2, 28), DateDelta({1, DateSteps::Months}), false,
       Date(2023, 3, 31)},
      {"31 Mar - 1 month", Date(2024, 3, 31), DateDelta({1, DateSteps::Months}), true,
       Date(2024, 2, 29)},
      {"29 Feb + 1 year", Date(2024, 2, 29), DateDelta({1, DateSteps::Years}), false,
       Date(2025, 2, 28)},
      {"28 Feb 2023 + 1 year", Date(2023, 2, 28), DateDelta({1, DateSteps::Years}), false,
       Date(2024, 2, 29)},
      {"31 Jan + 1 year 1 month", Date(2024, 1, 31), DateDelta(1, 1, boost::gregorian::days(0)),
       false, Date(2025, 2, 28)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.subtract ? c.from - c.delta : c.from + c.delta, c.expected) << c.name;
  }
  Date last(9999, 12, 31);
  last += DateDelta({1, DateSteps::Days});
  EXPECT_EQ(last.ToString(), L"10000-01-01");
}

TEST(DateArithmeticTest, FailuresKeepTheDate) {
  Date end(boost::gregorian::date(9999, 12, 31) + boost::gregorian::days(366));
  ASSERT_EQ(end.ToString(), L"10000-12-31");
  auto t = CatchFailure([&] { end.AddDays(1); });
  EXPECT_EQ(t.code, 32001);
  EXPECT_EQ(t.message, kDateShiftFailure);
  EXPECT_EQ(end.ToString(), L"10000-12-31");
  Date first(1400, 1, 1);
  EXPECT_EQ(CatchFailure([&] { first -= DateDelta({1, DateSteps::Days}); }).message,
            kDateShiftFailure);
  EXPECT_EQ(first, Date(1400, 1, 1));
  for (std::uint32_t n : {DATE_POS_INFINITY, DATE_NEG_INFINITY, DATE_NOT_A_DATE}) {
    Date s = Special(n);
    EXPECT_EQ(CatchFailure([&] { s.AddDays(0); }).message, kDateShiftFailure) << n;
    EXPECT_EQ(s.DayNumber(), n);
  }
  const DateDelta infinite(detail::DaysFromCount(ticks::kPosInfinity));
  EXPECT_EQ(CatchFailure([&] { Date(2024, 1, 1) + infinite; }).message, kDateShiftFailure);
  Date d(2024, 1, 31);
  d.AddMonths(1).AddYears(1);
  EXPECT_EQ(d, Date(2025, 2, 28));
}

// Shifts that would carry the year 65536 years or more away fail instead of
// wrapping round onto the starting date.
TEST(DateArithmeticTest, FarShiftsFailInsteadOfWrapping) {
  struct Case {
    const char* name;
    std::function<void(Date&)> shift;
  } cases[] = {
      {"AddYears(65536)", [](Date& d) { d.AddYears(65536); }},
      {"AddYears(-65536)", [](Date& d) { d.AddYears(-65536); }},
      {"AddMonths(12 * 65536)", [](Date& d) { d.AddMonths(12 * 65536); }},
      {"AddDays(23936532)", [](Date& d) { d.AddDays(23936532); }},
      {"+= 65536 years", [](Date& d) { d += DateDelta({65536, DateSteps::Years}); }},
      {"-= 23936532 days", [](Date& d) { d -= DateDelta({-23936532, DateSteps::Days}); }},
  };
  for (const Case& c : cases) {
    Date d(2024, 1, 15);
    const Thrown t = CatchFailure([&] { c.shift(d); });
    EXPECT_EQ(t.code, 32001) << c.name;
    EXPECT_EQ(t.message, kDateShiftFailure) << c.name;
    EXPECT_EQ(d, Date(2024, 1, 15)) << c.name;
  }
}

TEST(DateArithmeticTest, DifferenceOfDates) {
  const DateDelta year = Date(2024, 1, 1) - Date(2023, 1, 1);
  EXPECT_EQ(year.DayCount(), 365);
  EXPECT_EQ(year.Years(), 0);
  EXPECT_EQ(year.Months(), 0);
  EXPECT_EQ((Special(DATE_NEG_INFINITY) - Date(2024, 1, 1)).DayCount(), ticks::kNegInfinity);
  EXPECT_EQ((Date(2024, 1, 1) - Special(DATE_POS_INFINITY)).DayCount(), ticks::kNegInfinity);
  EXPECT_EQ((Special(DATE_POS_INFINITY) - Special(DATE_NEG_INFINITY)).DayCount(),
            ticks::kPosInfinity);
  EXPECT_EQ((Date() - Date(2024, 1, 1)).DayCount(), ticks::kNotANumber);
  EXPECT_EQ((Date(2024, 1, 1) - Date()).DayCount(), ticks::kNotANumber);
}

TEST(DateDeltaTest, TotalsAndOrdering) {
  EXPECT_EQ(DateDelta(1, 2, boost::gregorian::days(3)).TotalDays(), 428);
  const DateDelta month({1, DateSteps::Months}), days30({30, DateSteps::Days});
  EXPECT_FALSE(month == days30);
  EXPECT_TRUE(month <= days30);
  EXPECT_TRUE(month >= days30);
  EXPECT_FALSE(month < days30);
  EXPECT_FALSE(month > days30);
  const DateDelta nan(detail::DaysFromCount(ticks::kNotANumber)), zero;
  EXPECT_FALSE(nan < zero);
  EXPECT_TRUE(nan >= zero);
  EXPECT_FALSE(nan <= zero);
  EXPECT_TRUE(nan > zero);
  EXPECT_TRUE(nan == nan);
  EXPECT_TRUE(nan <= nan);
  EXPECT_FALSE(nan > nan);
}

TEST(DateDeltaTest, StepsAndSums) {
  EXPECT_EQ(DateDelta({-5, DateSteps::Days}).DayCount(), -5);
  EXPECT_EQ(DateDelta({4294967299LL, DateSteps::Days}).DayCount(), 3);
  EXPECT_EQ(DateDelta({7, static_cast<DateSteps::Kind>(5)}), DateDelta());
  const DateDelta sum(DateDelta({1, DateSteps::Years}), DateDelta({2, DateSteps::Months}),
                      DateDelta({3, DateSteps::Days}), DateDelta(), DateDelta());
  EXPECT_EQ(sum, DateDelta(1, 2, boost::gregorian::days(3)));
  const DateDelta pos(detail::DaysFromCount(ticks::kPosInfinity)),
      neg(detail::DaysFromCount(ticks::kNegInfinity));
  EXPECT_EQ((pos + neg).DayCount(), ticks::kNotANumber);
  EXPECT_EQ((pos - neg).DayCount(), ticks::kPosInfinity);
}

}  // namespace
}  // namespace vuri
