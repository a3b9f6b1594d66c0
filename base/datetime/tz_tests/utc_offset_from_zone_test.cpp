// Run once per time zone (TZ in the environment): the offset read while the
// library loads is the zone's, and Date::Now follows the zone rather than the
// process offset.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/datetime/date.h"
#include "base/datetime/utc_offset.h"

namespace vuri {
namespace {

TEST(UtcOffsetFromZoneTest, InitialOffsetIsTheZones) {
  const char* expected_minutes = std::getenv("KOVU_EXPECTED_UTC_MINUTES");
  const char* expected_text = std::getenv("KOVU_EXPECTED_UTC_TEXT");
  ASSERT_NE(expected_minutes, nullptr);
  ASSERT_NE(expected_text, nullptr);
  EXPECT_EQ(UTCOffsetInMinutes(), std::atoi(expected_minutes)) << std::getenv("TZ");
  const std::wstring text = UTCOffsetStrWithMinutes().to_string();
  EXPECT_EQ(std::string(text.begin(), text.end()), expected_text) << std::getenv("TZ");
}

TEST(UtcOffsetFromZoneTest, DateNowFollowsTheOperatingSystem) {
  SetUTCDifference(13);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    const Date today = Date::Now();
    if (std::time(nullptr) != now) continue;  // a second boundary passed
    EXPECT_EQ(today, Date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    EXPECT_EQ(Date::Current(), today);
    return;
  }
}

}  // namespace
}  // namespace vuri
