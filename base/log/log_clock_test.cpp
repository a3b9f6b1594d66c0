#include "base/log/log_clock.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/log/fake_log_environment.h"
#include "base/log/log_record.h"

namespace vuri {
namespace log {
namespace {

// Day folders and archive names share one reading of "YYYYMMDD".
TEST(CompactDateTest, ReadsOnlyRealDatesOfEightDigits) {
  const struct {
    const char* text;
    bool valid;
    int year, month, day;
  } cases[] = {
      {"20240229", true, 2024, 2, 29},  {"19700101", true, 1970, 1, 1},  {"99991231", true, 9999, 12, 31},
      {"14000101", true, 1400, 1, 1},   {"20230229", false, 0, 0, 0},    {"20241301", false, 0, 0, 0},
      {"20240100", false, 0, 0, 0},     {"13991231", false, 0, 0, 0},    {"2024-01-01", false, 0, 0, 0},
      {"202401010", false, 0, 0, 0},    {"2024011", false, 0, 0, 0},     {"2024O101", false, 0, 0, 0},
      {"+2024010", false, 0, 0, 0},     {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::int64_t days = -1;
    EXPECT_EQ(c.valid, ParseCompactDate(c.text, days)) << c.text;
    if (!c.valid) continue;
    EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), days) << c.text;
    EXPECT_EQ(c.text, CompactDate(days)) << c.text;
  }
}

// Logging owns the clock it was given: the caller's reference may go at
// once (a static object of a program, destroyed at exit before the logs are
// flushed, for example) and the clock still answers.
TEST(LogClockTest, AnInstalledClockLivesUntilItIsReplaced) {
  auto clock = std::make_shared<testing::FakeLogClock>();
  clock->SetLocal(2024, 5, 6, 7, 8, 9);
  const std::weak_ptr<testing::FakeLogClock> watch = clock;
  SetLogClock(std::move(clock));
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(DateTime(2024, 5, 6, 7, 8, 9), LogTimestamp::Now().Time);
  SetLogClock(nullptr);
  EXPECT_TRUE(watch.expired());
  EXPECT_NE(DateTime(2024, 5, 6, 7, 8, 9), LogTimestamp::Now().Time);
}

TEST(LogClockTest, DateTimeConversionsKeepSpecialValuesApart) {
  EXPECT_FALSE(LocalDateTimeOf(kNotATime).IsValid());
  EXPECT_EQ(kNotATime, LocalMicrosOf(DateTime()));
  EXPECT_EQ(kNotATime, LocalMicrosOf(DATETIME_POS_INFINITY));
  const std::int64_t micros = LocalMidnight(2024, 2, 29) + 86399999999LL;
  EXPECT_EQ(DateTime(2024, 2, 29, 23, 59, 59, FractionalSeconds(999999)), LocalDateTimeOf(micros));
  EXPECT_EQ(micros, LocalMicrosOf(LocalDateTimeOf(micros)));
}

}  // namespace
}  // namespace log
}  // namespace vuri
