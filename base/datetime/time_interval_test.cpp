#include "base/datetime/time_interval.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/datetime/test_support.h"

namespace vuri {
namespace {

using testing::CatchFailure;

constexpr std::int64_t kSecond = ticks::kMicrosecondsPerSecond;
constexpr std::int64_t kIntervalMinute = ticks::kMicrosecondsPerMinute;
constexpr std::int64_t kIntervalHour = ticks::kMicrosecondsPerHour;
constexpr std::int64_t kDay = ticks::kMicrosecondsPerDay;

TimeInterval Read(const std::wstring& text, bool years_months, IntervalStringFormat format) {
  return TimeInterval::FromString(text, years_months, format);
}

TEST(TimeIntervalTest, ReadsAndWrites) {
  const auto iso = IntervalStringFormat::Iso8601;
  const auto words = IntervalStringFormat::Words;
  struct Case {
    const char* name;
    std::wstring text;
    bool years_months;
    IntervalStringFormat format;
    std::int64_t expected;
    std::wstring written;
  } cases[] = {
      {"full", L"P1DT2H3M4.5S", false, iso, kDay + 2 * kIntervalHour + 3 * kIntervalMinute + 4500000, L"P1DT2H3M4.5S"},
      {"36 hours", L"PT36H", false, iso, 36 * kIntervalHour, L"P1DT12H0M0S"},
      {"one week", L"P1W", false, iso, 7 * kDay, L"P7DT0H0M0S"},
      {"one year", L"P1Y", true, iso, 365 * kDay + 6 * kIntervalHour, L"P365DT6H0M0S"},
      {"quoted", L"\"PT5S\"", false, iso, 5 * kSecond, L"P0DT0H0M5S"},
      {"lower case", L"pt5s", false, iso, 5 * kSecond, L"P0DT0H0M5S"},
      {"minus hour plus minutes", L"PT-1H30M", false, iso, -30 * kIntervalMinute, L"P0DT0H-30M0S"},
      {"negative fraction", L"PT-4.25S", false, iso, -4250000, L"P0DT0H0M-4.25S"},
      {"plus sign", L"PT+5S", false, iso, 5 * kSecond, L"P0DT0H0M5S"},
      {"words", L"1 year 2 mons 3 days 04:05:06", true, words,
       428 * kDay + 6 * kIntervalHour + 4 * kIntervalHour + 5 * kIntervalMinute + 6 * kSecond, L"P428DT10H5M6S"},
      {"hours and seconds", L"05:06", false, words, 5 * kIntervalHour + 6 * kSecond, L"P0DT5H0M6S"},
      {"seconds alone", L"6", false, words, 6 * kSecond, L"P0DT0H0M6S"},
      {"empty", L"", false, words, 0, L"P0DT0H0M0S"},
      {"negative clock", L"-01:02:03", false, words, -(kIntervalHour + 2 * kIntervalMinute + 3 * kSecond),
       L"P0DT-1H-2M-3S"},
      {"negative zero hour", L"-00:05:06", false, words, -(5 * kIntervalMinute + 6 * kSecond), L"P0DT0H-5M-6S"},
      {"day minus hour", L"1 day -01:00:00", false, words, 23 * kIntervalHour, L"P0DT23H0M0S"},
      {"rounded fraction", L"PT0.0000005S", false, iso, 1, L"P0DT0H0M0S"},
  };
  for (const Case& c : cases) {
    const TimeInterval t = Read(c.text, c.years_months, c.format);
    EXPECT_EQ(t.Ticks(), c.expected) << c.name;
    EXPECT_EQ(t.ToString(), c.written) << c.name;
  }
  EXPECT_EQ(TimeInterval::FromTicks(-90 * kIntervalMinute).ToString(), L"P0DT-1H-30M0S");
  EXPECT_EQ(TimeInterval::FromTicks(4000001).ToString(), L"P0DT0H0M4S");
  EXPECT_EQ(TimeInterval::FromTicks(4005000).ToString(), L"P0DT0H0M4.005S");
  EXPECT_EQ(TimeInterval::FromTicks(4050000).ToString(), L"P0DT0H0M4.05S");
  EXPECT_EQ(TimeInterval::FromTicks(-500000).ToString(), L"P0DT0H0M-0.5S");
  EXPECT_EQ(TimeInterval(L"PT1M").Ticks(), kIntervalMinute);
}

TEST(TimeIntervalTest, Failures) {
  struct Case {
    const char* name;
    std::wstring text;
    bool years_months;
    IntervalStringFormat format;
    std::wstring message;
  } cases[] = {
      {"year without years", L"P1Y", false, IntervalStringFormat::Iso8601,
       L"Некорректная строка интервала: \"P1Y\""},
      {"month without months", L"P1M", false, IntervalStringFormat::Iso8601,
       L"Некорректная строка интервала: \"P1M\""},
      {"format 0", L"PT1S", false, static_cast<IntervalStringFormat>(0),
       L"Формат интервала не реализован!"},
      {"format 2", L"garbage", false, static_cast<IntervalStringFormat>(2),
       L"Формат интервала не реализован!"},
      {"huge seconds", L"PT99999999999S", false, IntervalStringFormat::Iso8601,
       L"Выход за пределы допустимых значений!"},
  };
  for (const Case& c : cases) {
    auto t = CatchFailure([&] { Read(c.text, c.years_months, c.format); });
    EXPECT_EQ(t.kind, "error") << c.name;
    EXPECT_EQ(t.code, -1) << c.name;
    EXPECT_EQ(t.message, c.message) << c.name;
  }
  std::wistringstream empty(L"");
  TimeInterval kept = TimeInterval::FromTicks(5);
  EXPECT_EQ(CatchFailure([&] { empty >> kept; }).kind, "error");
  EXPECT_EQ(kept.Ticks(), 5);
}

TEST(TimeIntervalTest, MixedArithmetic) {
  const TimeInterval two_hours = TimeInterval::FromTicks(2 * kIntervalHour + 900);
  EXPECT_EQ(Time(23, 0, 0) + two_hours, Time(1, 0, 0));
  EXPECT_EQ(two_hours + Time(23, 0, 0), Time(1, 0, 0));
  EXPECT_EQ(Time(1, 0, 0) - two_hours, Time(23, 0, 0));
  const TimeInterval day_and_half = TimeInterval::FromTicks(36 * kIntervalHour);
  EXPECT_EQ(Date(2024, 2, 28) + day_and_half, Date(2024, 2, 29));
  EXPECT_EQ(Date(2024, 3, 1) - day_and_half, Date(2024, 2, 29));
  EXPECT_EQ(DateTime(2024, 2, 28, 12, 0, 0) + TimeInterval::FromTicks(36 * kIntervalHour + 999),
            DateTime(2024, 3, 1));
  EXPECT_EQ(DateTime(2024, 3, 1) - day_and_half, DateTime(2024, 2, 28, 12, 0, 0));
  EXPECT_EQ(TimeInterval(1, 2, 3, 4, 5).Ticks(), kDay + 2 * kIntervalHour + 3 * kIntervalMinute + 4 * kSecond + 5);
  const TimeInterval t = TimeInterval::FromTicks(-(kDay + 2 * kIntervalHour + 3 * kIntervalMinute));
  EXPECT_EQ(t.Days(), -1);
  EXPECT_EQ(t.Hours(), -2);
  EXPECT_EQ(t.Minutes(), -3);
  EXPECT_EQ(t.TotalHours(), -26);
  EXPECT_EQ(t.TotalMinutes(), -26 * 60 - 3);
}

TEST(TimeIntervalTest, Validate) {
  EXPECT_TRUE(ValidateTimeInterval(L"P1DT1,5S", false));
  EXPECT_FALSE(ValidateTimeInterval(L"PT+5S", false));
  EXPECT_FALSE(ValidateTimeInterval(L"P1Y", false));
  EXPECT_TRUE(ValidateTimeInterval(L"P1Y", true));
  EXPECT_TRUE(ValidateTimeInterval(L"\"pt5s\"", false));
}

TEST(TimeIntervalTest, Traits) {
  EXPECT_EQ(DeStringify<TimeInterval>::FromString(L"PT36H").Ticks(), 36 * kIntervalHour);
  EXPECT_THROW(DeStringify<TimeInterval>::FromString(L"P1Y"), DeStringifyError);
  std::istringstream in("PT1M");
  TimeInterval t;
  in >> t;
  EXPECT_EQ(t.Ticks(), kIntervalMinute);
  std::ostringstream out;
  out << t;
  EXPECT_EQ(out.str(), "P0DT0H1M0S");
}

TEST(TimeIntervalTest, Streams) {
  std::wostringstream out;
  out << TimeInterval::FromTicks(kDay + 4500000);
  EXPECT_EQ(out.str(), L"P1DT0H0M4.5S");
  std::wistringstream in(L"  PT36H next");
  TimeInterval t;
  in >> t;
  EXPECT_EQ(t.Ticks(), 36 * kIntervalHour);
}

}  // namespace
}  // namespace vuri
