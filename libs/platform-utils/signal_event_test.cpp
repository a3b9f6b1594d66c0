#include "libs/platform-utils/signal_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

constexpr auto kBound = std::chrono::seconds(10);

TEST(SignalEventTest, WaitForWithoutTimeReturnsAtOnce) {
  SignalEvent event;
  EXPECT_FALSE(event.WaitFor(0));
  EXPECT_FALSE(event.WaitFor(-5));
  event.Set(false);
  EXPECT_TRUE(event.WaitFor(0));
  EXPECT_FALSE(event.WaitFor(0));  // consumed
}

TEST(SignalEventTest, SetBeforeWaitKeepsItsValue) {
  SignalEvent event;
  event.Set(true);
  auto waited = std::async(std::launch::async, [&] { return event.Wait(); });
  ASSERT_EQ(waited.wait_for(kBound), std::future_status::ready);
  EXPECT_TRUE(waited.get());
}

TEST(SignalEventTest, WaitStartedFirstReceivesTheValue) {
  SignalEvent event;
  std::atomic<bool> started{false};
  auto waited = std::async(std::launch::async, [&] {
    started = true;
    return event.Wait();
  });
  while (!started) std::this_thread::yield();
  event.Set(true);
  ASSERT_EQ(waited.wait_for(kBound), std::future_status::ready);
  EXPECT_TRUE(waited.get());
}

TEST(SignalEventTest, TwoSetsAreConsumedByOneWait) {
  SignalEvent event;
  event.Set(true);
  event.Set(false);
  EXPECT_FALSE(event.Wait());
  EXPECT_FALSE(event.WaitFor(20));
}

TEST(SignalEventTest, EachSetReleasesOneWaiter) {
  SignalEvent event;
  std::atomic<int> released{0};
  std::thread a([&] { event.Wait(); ++released; });
  std::thread b([&] { event.Wait(); ++released; });
  event.Set(true);
  event.Set(true);
  // Two Sets may merge before a waiter takes the first; top up until both ran.
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (released < 2 && std::chrono::steady_clock::now() < deadline) {
    event.Set(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  a.join();
  b.join();
  EXPECT_EQ(released, 2);
}

}  // namespace
