#include "base/datetime/date_time.h"

#include <gtest/gtest.h>

#include "base/datetime/test_support.h"
#include "base/datetime/utc_offset.h"

namespace vuri {
namespace {

using testing::CatchFailure;

constexpr std::int64_t kHour = ticks::kMicrosecondsPerHour;
const wchar_t kDateTimeShiftFailure[] = L"Значение даты выходит за границы допустимых значений";
const wchar_t kDateTimeLimits[] = L"Выход за пределы допустимых значений при создании даты";

std::string Text(const DateTime& t) {
  char buf[64];
  snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06d", t.Year(), t.Month(), t.Day(),
           t.Hour(), t.Minute(), t.Second(), t.Microsecond());
  return buf;
}

DateTimeDelta Step(std::int64_t n, DateTimeSteps::Kind kind) { return DateTimeDelta({n, kind}); }

TEST(DateTimeTest, ConstructionFromParts) {
  EXPECT_EQ(Text(DateTime(2024, 1, 31, 25, 0, 0)), "2024-02-01 01:00:00.000000");
  EXPECT_EQ(Text(DateTime(2024, 1, 1, -1, 0, 0)), "2023-12-31 23:00:00.000000");
  EXPECT_EQ(Text(DateTime(2024, 1, 1, 10, 0, 0, 1500)), "2024-01-01 10:00:00.500000");
  EXPECT_EQ(Text(DateTime(2024, 1, 1, 24, 0, 0)), "2024-01-02 00:00:00.000000");
  EXPECT_EQ(DateTime(10000, 1, 1).Year(), 10000);
  EXPECT_EQ(DateTime(1400, 1, 1), DATETIME_MIN_POSSIBLE);
  EXPECT_EQ(DateTime(1970, 1, 1), POSIX_START_OF_EPOCH);
  EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, FractionalSeconds(999999)), DATETIME_MAX_POSSIBLE);

  struct Case {
    const char* name;
    std::function<void()> call;
    std::string kind;
    std::wstring message;
    std::string what;
  } cases[] = {
      {"29 Feb 2023", [] { DateTime(2023, 2, 29); }, "out_of_range", L"",
       "Day of month is not valid for year"},
      {"int month 13", [] { DateTime(2024, 13, 1); }, "warning", kDateTimeLimits, ""},
      {"named month 13", [] { DateTime(2024, MonthName(static_cast<MonthName::Value>(13)), 1); },
       "out_of_range", L"", "Month number is out of range 1..12"},
      {"day 32", [] { DateTime(2024, 1, 32); }, "out_of_range", L"",
       "Day of month value is out of range 1..31"},
      {"year 10001", [] { DateTime(10001, 1, 1); }, "out_of_range", L"",
       "Year is out of valid range: 1400..10000"},
      {"year -1", [] { DateTime(-1, 1, 1); }, "warning", kDateTimeLimits, ""},
      {"hour 24 with milliseconds", [] { DateTime(2024, 1, 1, 24, 0, 0, 0); }, "error",
       L"Задано неверное время, час задан числом 24", ""},
  };
  for (const Case& c : cases) {
    auto t = CatchFailure(c.call);
    EXPECT_EQ(t.kind, c.kind) << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(t.message, c.message) << c.name;
    }
    if (!c.what.empty()) {
      EXPECT_EQ(t.what, c.what) << c.name;
    }
  }
}

TEST(DateTimeTest, SpecialValues) {
  EXPECT_LT(DATETIME_NEG_INFINITY, DATETIME_MIN_POSSIBLE);
  EXPECT_LT(DATETIME_MIN_POSSIBLE, DATETIME_MAX_POSSIBLE);
  EXPECT_LT(DATETIME_MAX_POSSIBLE, DATETIME_NOT_A_DATETIME);
  EXPECT_LT(DATETIME_NOT_A_DATETIME, DATETIME_POS_INFINITY);
  EXPECT_TRUE(DATETIME_POS_INFINITY.IsValid());
  EXPECT_TRUE(DATETIME_NEG_INFINITY.IsValid());
  EXPECT_FALSE(DATETIME_NOT_A_DATETIME.IsValid());
  EXPECT_EQ(DATETIME_POS_INFINITY.Year(), 0);
  EXPECT_EQ(CatchFailure([] { DATETIME_POS_INFINITY.Month(); }).kind, "out_of_range");
  EXPECT_EQ(CatchFailure([] { DATETIME_POS_INFINITY.Day(); }).kind, "out_of_range");
  EXPECT_TRUE(DATETIME_POS_INFINITY.Date().IsPosInfinity());
  EXPECT_TRUE(DATETIME_NOT_A_DATETIME.Date().IsNotValid());
  const Date pos = DATETIME_POS_INFINITY.Date();
  EXPECT_TRUE(DateTime(pos, TIME_NEG_INFINITY).IsNotValid());
  EXPECT_TRUE(DateTime(pos, Time(10, 0, 0)).IsPosInfinity());
  EXPECT_TRUE(DateTime(Date(), Time(10, 0, 0)).IsNotValid());
  EXPECT_TRUE(DateTime(Date(2024, 1, 1), TIME_NOT_A_TIME).IsNotValid());
}

TEST(DateTimeTest, Difference) {
  const DateTimeDelta d = DateTime(2024, 3, 1) - DateTime(2024, 2, 28, 12, 0, 0);
  EXPECT_EQ(d, DateTimeDelta(DateDelta(0, 0, boost::gregorian::days(1)),
                             TimeDelta({12, TimeSteps::Hours})));
  const DateTimeDelta r = DateTime(2024, 2, 28, 12, 0, 0) - DateTime(2024, 3, 1);
  EXPECT_EQ(r.Days(), -1);
  EXPECT_EQ(r.TimeTicks(), -12 * kHour);
  EXPECT_EQ((DATETIME_POS_INFINITY - DATETIME_POS_INFINITY).TimeTicks(), ticks::kNotANumber);
}

TEST(DateTimeTest, AddingDeltas) {
  struct Case {
    const char* name;
    DateTime from;
    DateTimeDelta delta;
    std::string expected;
  } cases[] = {
      {"31 Jan + 1 month", DateTime(2024, 1, 31, 10, 0, 0), Step(1, DateTimeSteps::Months),
       "2024-02-29 10:00:00.000000"},
      {"30 Jan + 1 month", DateTime(2024, 1, 30, 10, 0, 0), Step(1, DateTimeSteps::Months),
       "2024-02-29 10:00:00.000000"},
      {"29 Feb + 1 year", DateTime(2024, 2, 29), Step(1, DateTimeSteps::Years),
       "2025-02-28 00:00:00.000000"},
      {"9999-12-31 + 1 day", DateTime(9999, 12, 31), Step(1, DateTimeSteps::Days),
       "10000-01-01 00:00:00.000000"},
      {"31 Jan 23:30 + 1 month 1 hour", DateTime(2021, 1, 31, 23, 30, 0),
       DateTimeDelta(Step(1, DateTimeSteps::Months), Step(1, DateTimeSteps::Hours), {}, {}, {}),
       "2021-03-01 00:30:00.000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.from + c.delta), c.expected) << c.name;

  EXPECT_EQ(CatchFailure([] { DateTime(10000, 12, 31) + Step(1, DateTimeSteps::Days); }).message,
            kDateTimeShiftFailure);
  EXPECT_EQ(CatchFailure([] { DATETIME_POS_INFINITY + DateTimeDelta(); }).message, kDateTimeShiftFailure);
  const DateTime beyond = DateTime(10000, 12, 31, 12, 0, 0) + Step(48, DateTimeSteps::Hours);
  EXPECT_EQ(beyond.Year(), 0);
  // 65536 years away is out of range, not back at the start.
  struct FarCase {
    const char* name;
    DateTimeDelta delta;
  } far_cases[] = {
      {"65536 years", Step(65536, DateTimeSteps::Years)},
      {"-65536 years", Step(-65536, DateTimeSteps::Years)},
      {"65536 * 12 months", Step(65536 * 12, DateTimeSteps::Months)},
      {"23936532 days", Step(23936532, DateTimeSteps::Days)},
  };
  for (const FarCase& c : far_cases) {
    const auto t = CatchFailure([&] { DateTime(2024, 1, 15, 10, 0, 0) + c.delta; });
    EXPECT_EQ(t.code, 32001) << c.name;
    EXPECT_EQ(t.message, kDateTimeShiftFailure) << c.name;
  }
  const DateTime far = DateTime(2024, 1, 15, 10, 0, 0) + Step(23936532LL * 24, DateTimeSteps::Hours);
  EXPECT_EQ(far.Year(), 0);
  EXPECT_EQ(CatchFailure([&] { far.Month(); }).kind, "out_of_range");
  EXPECT_EQ(CatchFailure([&] { far.Date(); }).kind, "out_of_range");
  DateTime back(2024, 3, 10, 8, 0, 0);
  back -= Step(10, DateTimeSteps::Days);
  EXPECT_EQ(Text(back), "2024-02-29 08:00:00.000000");
  EXPECT_EQ(Text(DateTime(2024, 3, 31) - Step(1, DateTimeSteps::Months)),
            "2024-02-29 00:00:00.000000");
}

TEST(DateTimeTest, Setters) {
  DateTime t(2024, 1, 31, 10, 0, 0);
  EXPECT_EQ(CatchFailure([&] { t.SetMonth(2); }).message, L"Некорректная дата 31.2.2024");
  EXPECT_EQ(CatchFailure([&] { t.SetMonth(-1); }).message, kDateTimeLimits);
  EXPECT_EQ(CatchFailure([&] { t.SetHour(24); }).message,
            L"Задано неверное время, час задан числом 24");
  EXPECT_EQ(CatchFailure([&] { t.SetYear(10000); }).message,
            L"Значение года 10000 выходит за границы диапазона [1400..9999]");
  EXPECT_EQ(Text(t), "2024-01-31 10:00:00.000000");
  EXPECT_EQ(CatchFailure([&] { DateTime(10000, 1, 1).SetDay(2); }).code, 32001);

  DateTime m(2024, 5, 6, 10, 15, 20, FractionalSeconds(500000));
  m.SetMinute(90);
  EXPECT_EQ(Text(m), "2024-05-06 11:30:20.500000");
  DateTime ms(2024, 5, 6, 10, 0, 0, FractionalSeconds(123456));
  ms.SetMillisecond(5);
  EXPECT_EQ(Text(ms), "2024-05-06 10:00:00.005000");
  ms.SetMillisecond(1500);
  EXPECT_EQ(Text(ms), "2024-05-06 10:00:01.500000");
  ms.SetNanosecond(7999);
  EXPECT_EQ(Text(ms), "2024-05-06 10:00:01.000007");
  ms.SetYear(2023);
  ms.SetMonth(MonthName::February);
  ms.SetDay(28);
  EXPECT_EQ(Text(ms), "2023-02-28 10:00:01.000007");
  ms.SetTime(Time(1, 2, 3));
  EXPECT_EQ(Text(ms), "2023-02-28 01:02:03.000000");
  ms.SetDate(Date(2020, 2, 29));
  EXPECT_EQ(Text(ms), "2020-02-29 01:02:03.000000");
  EXPECT_EQ(CatchFailure([] { DateTime x = DATETIME_POS_INFINITY; x.SetYear(2000); }).kind,
            "out_of_range");
}

TEST(DateTimeTest, Timestamp) {
  EXPECT_EQ(POSIX_START_OF_EPOCH.Timestamp(false), 0);
  EXPECT_EQ(DateTime(1970, 1, 1, 0, 0, 1, FractionalSeconds(999999)).Timestamp(false), 1999);
  const TimeDelta saved = UTCOffset();
  SetUTCDifference(3);
  EXPECT_EQ(DateTime(1970, 1, 1, 3, 0, 0).Timestamp(true), 0);
  SetUTCOffset(saved);
}

TEST(DateTimeTest, WeekdayAndBoostRoundTrip) {
  EXPECT_EQ(DateTime(2000, 1, 1).DayOfWeekNumber(), 6);
  EXPECT_EQ(DateTime(2000, 1, 1).DayOfWeek().ToIntValue(), 6);
  const DateTime t(2024, 5, 6, 7, 8, 9, FractionalSeconds(10));
  const boost::posix_time::ptime p = t.to_boost_ptime();
  EXPECT_EQ(p, boost::posix_time::ptime(boost::gregorian::date(2024, 5, 6),
                                        boost::posix_time::time_duration(7, 8, 9, 10)));
  EXPECT_EQ(DateTime(p), t);
  EXPECT_TRUE(DateTime(boost::posix_time::ptime(boost::posix_time::pos_infin)).IsPosInfinity());
}

TEST(DateTimeDeltaTest, OrderingAndTotals) {
  const DateTimeDelta day = Step(1, DateTimeSteps::Days), hours = Step(24, DateTimeSteps::Hours);
  EXPECT_FALSE(day == hours);
  EXPECT_FALSE(day < hours);
  EXPECT_FALSE(day > hours);
  EXPECT_FALSE(Step(1, DateTimeSteps::Months) < Step(30, DateTimeSteps::Days));
  EXPECT_FALSE(Step(1, DateTimeSteps::Months) > Step(30, DateTimeSteps::Days));
  const DateTimeDelta nat(TimeDelta(detail::DurationFromTicks(ticks::kNotANumber)));
  EXPECT_FALSE(nat < day);
  EXPECT_FALSE(nat > day);
  EXPECT_TRUE(nat <= day);
  EXPECT_TRUE(nat >= day);
  EXPECT_EQ(Step(1999, DateTimeSteps::Nanoseconds).TimeTicks(), 1);
  EXPECT_EQ(Step(-1, DateTimeSteps::Milliseconds).TimeTicks(), -1000);
  const DateTimeDelta d(DateDelta(0, 1, boost::gregorian::days(2)), TimeDelta({25, TimeSteps::Hours}));
  EXPECT_EQ(d.TotalDays(), 33);
  EXPECT_EQ(d.TotalHours(), 32 * 24 + 25);
  EXPECT_EQ(d.TotalMinutes(), (32 * 24 + 25) * 60);
  EXPECT_EQ(d.TotalMicroseconds(), (32 * 24 + 25) * kHour);
}

TEST(DateTimeDeltaTest, FromDuration) {
  const DateTimeDelta plus(boost::posix_time::hours(25));
  EXPECT_EQ(plus.Days(), 1);
  EXPECT_EQ(plus.TimeTicks(), kHour);
  const DateTimeDelta minus(boost::posix_time::hours(-25));
  EXPECT_EQ(minus.Days(), -1);
  EXPECT_EQ(minus.TimeTicks(), -kHour);
  const DateTimeDelta sum(Step(1, DateTimeSteps::Years), Step(2, DateTimeSteps::Days),
                          Step(3, DateTimeSteps::Minutes), {}, {});
  EXPECT_EQ(sum.Years(), 1);
  EXPECT_EQ(sum.Days(), 2);
  EXPECT_EQ(sum.Minutes(), 3);
  EXPECT_EQ((sum - sum), DateTimeDelta());
}

}  // namespace
}  // namespace vuri
