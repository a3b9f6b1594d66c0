#include "base/datetime/utc_offset.h"

#include <gtest/gtest.h>

#include <string>

#include "base/datetime/date_time.h"

namespace vuri {
namespace {

constexpr std::int64_t kOffsetMinute = ticks::kMicrosecondsPerMinute;
constexpr std::int64_t kOffsetHour = ticks::kMicrosecondsPerHour;
constexpr std::int64_t kOffsetDay = ticks::kMicrosecondsPerDay;

// Restores the process offset after each case.
class UtcOffsetTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = UTCOffset(); }
  void TearDown() override { SetUTCOffset(saved_); }
  TimeDelta saved_;
};

TEST_F(UtcOffsetTest, StoredFormsAndTexts) {
  struct Case {
    const char* name;
    std::int64_t offset;
    int minutes, hours;
    std::wstring short_text, long_text;
  } cases[] = {
      {"+3h", 3 * kOffsetHour, 180, 3, L"+03", L"+03:00"},
      {"+5h30", 5 * kOffsetHour + 30 * kOffsetMinute, 330, 5, L"+0530", L"+05:30"},
      {"-3h30", -(3 * kOffsetHour + 30 * kOffsetMinute), -210, -3, L"-0330", L"-03:30"},
      {"-30min", -30 * kOffsetMinute, -30, 0, L"-0030", L"-00:30"},
      {"zero", 0, 0, 0, L"+00", L"+00:00"},
      {"-30s", -30000000, 0, 0, L"+00", L"+00:00"},
      {"+1h 30s", kOffsetHour + 30000000, 60, 1, L"+01", L"+01:00"},
      {"-99h59", -(99 * kOffsetHour + 59 * kOffsetMinute), -5999, -99, L"-9959", L"-99:59"},
  };
  for (const Case& c : cases) {
    SetUTCOffset(TimeDelta(detail::DurationFromTicks(c.offset)));
    EXPECT_EQ(UTCOffset().Ticks(), c.offset) << c.name;
    EXPECT_EQ(UTCOffsetPosix().ticks(), c.offset) << c.name;
    EXPECT_EQ(UTCOffsetInMinutes(), c.minutes) << c.name;
    EXPECT_EQ(UTCDifference(), c.hours) << c.name;
    EXPECT_EQ(UTCOffsetStr().to_string(), c.short_text) << c.name;
    EXPECT_EQ(UTCOffsetStrWithMinutes().to_string(), c.long_text) << c.name;
  }
  SetUTCDifference(3);
  EXPECT_EQ(UTCOffsetInMinutes(), 180);
  EXPECT_EQ(UTCOffsetStr().to_string(), L"+03");
}

// The current readings include the whole offset, seconds too, and Time::Now
// wraps into the day.
TEST_F(UtcOffsetTest, CurrentTimeUsesTheOffset) {
  const std::int64_t offset = kOffsetHour + 30000000;
  SetUTCOffset(TimeDelta(detail::DurationFromTicks(offset)));
  const std::int64_t before = detail::UtcClockMicroseconds();
  const DateTime now = DateTime::Now();
  const Time time_now = Time::Now();
  const std::int64_t after = detail::UtcClockMicroseconds();
  const std::int64_t epoch = POSIX_START_OF_EPOCH.Ticks();
  EXPECT_GE(now.Ticks(), epoch + before + offset);
  EXPECT_LE(now.Ticks(), epoch + after + offset);
  const std::int64_t low = (before + offset) % kOffsetDay, high = (after + offset) % kOffsetDay;
  if (low <= high) {  // not across midnight
    EXPECT_GE(time_now.Ticks(), low);
    EXPECT_LE(time_now.Ticks(), high);
  }
  SetUTCDifference(-23);
  const Time wrapped = Time::Now();
  EXPECT_GE(wrapped.Ticks(), 0);
  EXPECT_LT(wrapped.Ticks(), kOffsetDay);
}

}  // namespace
}  // namespace vuri
