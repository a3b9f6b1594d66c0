#include "base/datetime/calendar_periods.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/datetime/test_support.h"

namespace vuri {
namespace {

using period::DaysTag;
using period::MonthsTag;
using period::QuartersTag;
using period::YearsTag;

template <typename Tag>
period::DateDelta<Tag> Step(int n) {
  return period::DateDelta<Tag>{n};
}

TEST(CalendarPeriodsTest, ClampingSteps) {
  EXPECT_EQ(Date(2023, 1, 31) + Step<MonthsTag>(1), Date(2023, 2, 28));
  EXPECT_EQ(Date(2023, 2, 28) + Step<MonthsTag>(1), Date(2023, 3, 28));
  EXPECT_EQ(Date(2024, 1, 31) + Step<QuartersTag>(1), Date(2024, 4, 30));
  EXPECT_EQ(Date(2024, 2, 29) + Step<YearsTag>(1), Date(2025, 2, 28));
  EXPECT_EQ(Date(2024, 2, 29) - Step<YearsTag>(4), Date(2020, 2, 29));
  EXPECT_EQ(Date(2024, 1, 15) - Step<MonthsTag>(1), Date(2023, 12, 15));
  EXPECT_EQ(Date(2024, 1, 15) + Step<MonthsTag>(-13), Date(2022, 12, 15));
  EXPECT_EQ(Date(2024, 1, 15) + Step<MonthsTag>(-12), Date(2023, 1, 15));
  EXPECT_EQ(Date(2024, 2, 28) + Step<DaysTag>(2), Date(2024, 3, 1));
  Date d(2024, 3, 1);
  d -= Step<DaysTag>(1);
  EXPECT_EQ(d, Date(2024, 2, 29));
  EXPECT_TRUE((Date() + Step<MonthsTag>(3)).IsNotValid());
  const Date pos = detail::DateFromDayNumber(DATE_POS_INFINITY);
  EXPECT_EQ(pos + Step<DaysTag>(1), pos);
}

TEST(CalendarPeriodsTest, PeriodBounds) {
  using Months = period::DateDelta<MonthsTag>;
  using Quarters = period::DateDelta<QuartersTag>;
  using Years = period::DateDelta<YearsTag>;
  struct Case {
    const char* name;
    std::pair<Date, Date> actual, expected;
  } cases[] = {
      {"month 0", period::GetDatePeriod<Months>(Date(2024, 2, 15), 0), {Date(2024, 2, 1), Date(2024, 2, 29)}},
      {"month +1", period::GetDatePeriod<Months>(Date(2024, 2, 15), 1), {Date(2024, 3, 1), Date(2024, 3, 31)}},
      {"month -2", period::GetDatePeriod<Months>(Date(2024, 2, 15), -2), {Date(2023, 12, 1), Date(2023, 12, 31)}},
      {"quarter 0", period::GetDatePeriod<Quarters>(Date(2024, 5, 20), 0), {Date(2024, 4, 1), Date(2024, 6, 30)}},
      {"quarter +1", period::GetDatePeriod<Quarters>(Date(2024, 5, 20), 1), {Date(2024, 7, 1), Date(2024, 9, 30)}},
      {"year -1", period::GetDatePeriod<Years>(Date(2024, 5, 20), -1), {Date(2023, 1, 1), Date(2023, 12, 31)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.actual.first, c.expected.first) << c.name;
    EXPECT_EQ(c.actual.second, c.expected.second) << c.name;
  }
  const Date pos = detail::DateFromDayNumber(DATE_POS_INFINITY);
  EXPECT_EQ(period::GetDatePeriod<Years>(pos, 3).second, pos);
}

TEST(CalendarPeriodsTest, RangeFailures) {
  const std::wstring y10000 = L"Значение года 10000 выходит за границы диапазона [1400..9999]";
  EXPECT_EQ(testing::CatchFailure([] {
              period::GetDatePeriod<period::DateDelta<YearsTag>>(Date(9999, 5, 20), 0);
            }).message,
            y10000);
  EXPECT_EQ(testing::CatchFailure([] { Date(9999, 12, 31) + Step<DaysTag>(1); }).message, y10000);
  EXPECT_EQ(testing::CatchFailure([] { Date(1400, 1, 1) - Step<DaysTag>(1); }).message,
            L"Значение года 1399 выходит за границы диапазона [1400..9999]");
  // The year in the message is the one computed, however far away.
  struct Case {
    const char* name;
    std::function<void()> call;
    const wchar_t* year;
  } cases[] = {
      {"+23936532 days", [] { Date(2024, 1, 15) + Step<DaysTag>(23936532); }, L"67560"},
      {"+65536 years", [] { Date(2024, 1, 15) + Step<YearsTag>(65536); }, L"67560"},
      {"-65536 years", [] { Date(2024, 1, 15) - Step<YearsTag>(65536); }, L"-63512"},
      {"+INT_MAX years", [] { Date(2024, 1, 15) + Step<YearsTag>(2147483647); }, L"2147485671"},
      {"-INT_MAX years", [] { Date(2024, 1, 15) - Step<YearsTag>(2147483647); }, L"-2147481623"},
      {"+INT_MAX quarters", [] { Date(2024, 1, 15) + Step<QuartersTag>(2147483647); }, L"536872935"},
      {"+INT_MAX days", [] { Date(2024, 1, 15) + Step<DaysTag>(2147483647); }, L"5881634"},
      {"-INT_MAX days", [] { Date(2024, 1, 15) - Step<DaysTag>(2147483647); }, L"-5877587"},
  };
  for (const Case& c : cases) {
    const auto t = testing::CatchFailure(c.call);
    EXPECT_EQ(t.code, 32001) << c.name;
    EXPECT_EQ(t.message, std::wstring(L"Значение года ") + c.year + L" выходит за границы диапазона [1400..9999]")
        << c.name;
  }
  Date d(9999, 12, 1);
  EXPECT_EQ(testing::CatchFailure([&] { d += Step<MonthsTag>(1); }).code, 32001);
  EXPECT_EQ(d, Date(9999, 12, 1));
}

}  // namespace
}  // namespace vuri
