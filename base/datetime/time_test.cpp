#include "base/datetime/time.h"

#include <gtest/gtest.h>

#include "base/datetime/date_time_delta.h"
#include "base/datetime/test_support.h"

namespace vuri {
namespace {

using testing::CatchFailure;

constexpr std::int64_t kTimeMinute = ticks::kMicrosecondsPerMinute;
constexpr std::int64_t kTimeHour = ticks::kMicrosecondsPerHour;

TimeDelta Hours(std::int64_t n) { return TimeDelta({n, TimeSteps::Hours}); }
TimeDelta Minutes(std::int64_t n) { return TimeDelta({n, TimeSteps::Minutes}); }

TEST(TimeTest, ArithmeticWrapsIntoTheDay) {
  struct Case {
    const char* name;
    Time from;
    TimeDelta delta;
    bool subtract;
    std::int64_t expected;
  } cases[] = {
      {"23:30 + 1h", Time(23, 30, 0), Hours(1), false, 30 * kTimeMinute},
      {"00:30 - 2h", Time(0, 30, 0), Hours(2), true, 22 * kTimeHour + 30 * kTimeMinute},
      {"00:00 - 1h", Time(0, 0, 0), Hours(1), true, 23 * kTimeHour},
      {"00:30 - 1h stays negative", Time(0, 30, 0), Hours(1), true, -30 * kTimeMinute},
      {"00:00 - 5min stays negative", Time(0, 0, 0), Minutes(5), true, -5 * kTimeMinute},
      {"00:00 - 65min", Time(0, 0, 0), Minutes(65), true, 22 * kTimeHour + 55 * kTimeMinute},
      {"00:00 - 24h30", Time(0, 0, 0), TimeDelta(Hours(24), Minutes(30), {}, {}, {}), true,
       -30 * kTimeMinute},
      {"finite + infinity", Time(1, 0, 0), TimeDelta(detail::DurationFromTicks(ticks::kPosInfinity)),
       false, ticks::kPosInfinity},
  };
  for (const Case& c : cases) {
    const Time r = c.subtract ? c.from - c.delta : c.from + c.delta;
    EXPECT_EQ(r.Ticks(), c.expected) << c.name;
  }
}

TEST(TimeTest, CorrectHour) {
  Time t(24, 0, 0);
  EXPECT_EQ(t.Hour(), 24);
  t.CorrectHour();
  EXPECT_EQ(t.Ticks(), 0);
  Time wrapped(25, 30, 0);
  wrapped.CorrectHour();
  EXPECT_EQ(wrapped.Ticks(), kTimeHour + 30 * kTimeMinute);
  wrapped.CorrectHour();
  EXPECT_EQ(wrapped.Ticks(), kTimeHour + 30 * kTimeMinute);
  Time negative(0, -5, 0);
  EXPECT_EQ(negative.Ticks(), -5 * kTimeMinute);
  negative.CorrectHour();
  EXPECT_EQ(negative.Ticks(), -5 * kTimeMinute);
  Time minus_hour(-1, 0, 0);
  minus_hour.CorrectHour();
  EXPECT_EQ(minus_hour.Ticks(), 23 * kTimeHour);
  Time forty_eight(48, 0, 0);
  forty_eight.CorrectHour();
  EXPECT_EQ(forty_eight.Ticks(), 0);
  Time nat = TIME_NOT_A_TIME;
  nat.CorrectHour();
  EXPECT_EQ(nat.Ticks(), ticks::kNotANumber);
}

TEST(TimeTest, CheckedConstructionAndSetters) {
  for (int hour : {24, -1}) {
    auto t = CatchFailure([&] { Time(hour, 0, 0, 0); });
    EXPECT_EQ(t.kind, "error") << hour;
    EXPECT_EQ(t.code, 32001) << hour;
    EXPECT_EQ(t.message, L"Задано неверное время, час задан числом " + std::to_wstring(hour));
  }
  EXPECT_EQ(Time(10, 0, 0, 1500).Ticks(), 10 * kTimeHour + 500000);
  EXPECT_EQ(Time(1, 90, 0).Ticks(), 2 * kTimeHour + 30 * kTimeMinute);
  Time t(10, 0, 0);
  t.SetMillisecond(1500);
  EXPECT_EQ(t.Ticks(), 10 * kTimeHour + 1500000);
  Time m(10, 0, 0);
  m.SetMinute(75);
  EXPECT_EQ(m.Ticks(), 11 * kTimeHour + 15 * kTimeMinute);
  Time n(10, 0, 0);
  n.SetNanosecond(1999);
  EXPECT_EQ(n.Ticks(), 10 * kTimeHour + 1);

  // A failing setter keeps the value; an unchecked hour fails the other
  // setters naming it.
  Time keep(10, 20, 30);
  EXPECT_EQ(CatchFailure([&] { keep.SetHour(24); }).kind, "error");
  EXPECT_EQ(keep, Time(10, 20, 30));
  Time unchecked(25, 0, 0);
  auto failure = CatchFailure([&] { unchecked.SetMinute(1); });
  EXPECT_EQ(failure.message, L"Задано неверное время, час задан числом 25");
  EXPECT_EQ(unchecked.Hour(), 25);
}

TEST(TimeTest, Accessors) {
  const Time t(10, 20, 30, FractionalSeconds(123456));
  EXPECT_EQ(t.Hour(), 10);
  EXPECT_EQ(t.Minute(), 20);
  EXPECT_EQ(t.Second(), 30);
  EXPECT_EQ(t.Millisecond(), 123);
  EXPECT_EQ(t.Microsecond(), 123456);
  EXPECT_EQ(t.Fractional(), 123456);
  EXPECT_EQ(t.Nanosecond(), 123456000);
  EXPECT_EQ(t.TotalSeconds(), 37230);
  EXPECT_EQ(TIME_MAX_POSSIBLE.Ticks(), kTimeHour * 24 - 1);
  EXPECT_EQ(Time::Midnight().Ticks(), 0);
  EXPECT_EQ(Time(DateTimeDelta(DateDelta(0, 0, boost::gregorian::days(2)), Hours(3))).Ticks(),
            3 * kTimeHour);
}

TEST(TimeTest, SpecialValues) {
  const Time pos = TIME_POS_INFINITY, neg = TIME_NEG_INFINITY, nat = TIME_NOT_A_TIME;
  EXPECT_EQ((pos + TimeDelta(neg)).Ticks(), ticks::kNotANumber);
  EXPECT_EQ((pos - TimeDelta(pos)).Ticks(), ticks::kNotANumber);
  EXPECT_TRUE(nat == nat);
  EXPECT_FALSE(nat < Time(1, 0, 0));
  EXPECT_FALSE(Time(1, 0, 0) < nat);
  EXPECT_TRUE(nat <= Time(1, 0, 0));
  EXPECT_TRUE(nat >= Time(1, 0, 0));
  EXPECT_FALSE(nat > Time(1, 0, 0));
  EXPECT_TRUE(neg < Time(0, 0, 0));
  EXPECT_TRUE(Time(23, 0, 0) < pos);
  EXPECT_FALSE(pos < pos);
}

TEST(TimeDeltaTest, StepsAndParts) {
  struct Case {
    const char* name;
    DateTimeDeltaStepOf<TimeSteps::Kind> step;
    std::int64_t expected;
  } cases[] = {
      {"1500 ns", {1500, TimeSteps::Nanoseconds}, 1},
      {"-1500 ns", {-1500, TimeSteps::Nanoseconds}, -1},
      {"999 ns", {999, TimeSteps::Nanoseconds}, 0},
      {"2^32+1 hours", {4294967297LL, TimeSteps::Hours}, kTimeHour},
      {"2^32+1 minutes", {4294967297LL, TimeSteps::Minutes}, kTimeMinute},
      {"2^32+1 seconds", {4294967297LL, TimeSteps::Seconds}, 1000000},
      {"10 ms", {10, TimeSteps::Milliseconds}, 10000},
      {"-1 ms", {-1, TimeSteps::Milliseconds}, -1000},
      {"7 us", {7, TimeSteps::Microseconds}, 7},
      {"unknown kind", {5, static_cast<TimeSteps::Kind>(2)}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeDelta(c.step).Ticks(), c.expected) << c.name;

  const TimeDelta d(Hours(1), Minutes(30), {}, {}, {});
  EXPECT_EQ(d.Ticks(), 5400000000LL);
  EXPECT_EQ(d.TotalMinutes(), 90);
  EXPECT_EQ(d.Minutes(), 30);
  EXPECT_EQ(d.Hours(), 1);
  EXPECT_EQ(TimeDelta({3000000000LL, TimeSteps::Milliseconds}).TotalMilliseconds(), 3000000000LL);
}

TEST(TimeDeltaTest, SumDifferenceTable) {
  const std::int64_t f = 5, p = ticks::kPosInfinity, n = ticks::kNegInfinity,
                     x = ticks::kNotANumber;
  struct Case {
    std::int64_t a, b, sum, diff;
  } cases[] = {
      {f, f, 10, 0}, {f, p, p, n}, {f, n, n, p}, {f, x, x, x},
      {p, f, p, p}, {p, p, p, x}, {p, n, x, p}, {p, x, x, x},
      {n, f, n, n}, {n, p, x, n}, {n, n, n, x}, {n, x, x, x},
      {x, f, x, x}, {x, p, x, x}, {x, n, x, x}, {x, x, x, x},
  };
  for (const Case& c : cases) {
    const TimeDelta a(detail::DurationFromTicks(c.a)), b(detail::DurationFromTicks(c.b));
    EXPECT_EQ((a + b).Ticks(), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ((a - b).Ticks(), c.diff) << c.a << " - " << c.b;
  }
}

}  // namespace
}  // namespace vuri
