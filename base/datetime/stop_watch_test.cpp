#include "base/datetime/stop_watch.h"

#include <gtest/gtest.h>

#include "base/datetime/utc_offset.h"

namespace vuri {
namespace {

TEST(StopWatchTest, MeasuresFromTheStart) {
  const TimeDelta saved = UTCOffset();
  StopWatch watch;
  EXPECT_EQ(watch.LastResult(), DateTimeDelta());
  const DateTimeDelta first = watch.Stop();
  EXPECT_EQ(watch.LastResult(), first);
  EXPECT_GE(first.TotalMicroseconds(), 0);
  // The offset is part of the clock: moving it forward by 25 hours shows as
  // one day and one hour more.
  SetUTCOffset(saved + TimeDelta({25, TimeSteps::Hours}));
  const DateTimeDelta second = watch.Stop();
  SetUTCOffset(saved);
  EXPECT_EQ(second.Days(), 1);
  EXPECT_GE(second.TimeTicks(), ticks::kMicrosecondsPerHour);
  EXPECT_LT(second.TimeTicks(), ticks::kMicrosecondsPerHour + 60 * ticks::kMicrosecondsPerSecond);
  watch.Start();
  EXPECT_EQ(watch.LastResult(), second);
}

}  // namespace
}  // namespace vuri
