#include "app/far-hand-client/implementation/gui/sleeper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vuri {
namespace farhand {
namespace {

using namespace std::chrono_literals;

TEST(SleeperTest, StoppedEarlyCallsOnceAtOnceAndStopTwiceIsHarmless) {
  std::atomic<int> calls{0};
  const auto start = std::chrono::steady_clock::now();
  {
    Sleeper sleeper(L"TestSleeper");
    sleeper.Run([&] { ++calls; }, 60s);
    sleeper.Stop();
    sleeper.Stop();
  }
  EXPECT_EQ(calls, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(SleeperTest, DelayPassedMakesNoFurtherCall) {
  std::atomic<int> calls{0};
  {
    Sleeper sleeper(L"TestSleeper");
    sleeper.Run([&] { ++calls; }, 1ms);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (calls == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(calls, 1);
}

TEST(SleeperTest, TickerCallsEachPeriodAndOnceAtTheStop) {
  std::atomic<int> calls{0};
  {
    Ticker ticker(L"TestTicker");
    ticker.Run([&] { ++calls; }, 1ms);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (calls < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ticker.Stop();
  }
  const int after_stop = calls;
  EXPECT_GE(after_stop, 4);  // three ticks at least, and the call at the stop
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(calls, after_stop);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
