#include "libs/fh-lib/implementation/files/processing_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace vuri {
namespace farhand {
namespace files {
namespace {

using namespace std::chrono_literals;

TEST(ProcessingSyncTest, SignalsAreLatchedPerNumberAndConsumedOnce) {
  ProcessingSync sync;
  sync.Sync(7);
  sync.Sync(7);
  EXPECT_TRUE(sync.Wait(7));
  auto second = std::async(std::launch::async, [&] { return sync.Wait(7); });
  EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);
  sync.Sync(4);
  EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout) << "another number does not release it";
  sync.Sync(7);
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(second.get());
}

TEST(ProcessingSyncTest, StopReleasesWaitersForGood) {
  ProcessingSync sync;
  auto a = std::async(std::launch::async, [&] { return sync.Wait(1); });
  auto b = std::async(std::launch::async, [&] { return sync.Wait(99); });
  std::this_thread::sleep_for(20ms);
  sync.Stop();
  ASSERT_EQ(a.wait_for(10s), std::future_status::ready);
  ASSERT_EQ(b.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(a.get());
  EXPECT_FALSE(b.get());
  sync.Sync(5);
  EXPECT_FALSE(sync.Wait(5));
}

TEST(ProcessingSyncTest, ManySignalsAndWaitsAcrossThreadsLoseNothing) {
  ProcessingSync sync;
  constexpr int kRounds = 2000;
  std::atomic<int> released{0};
  std::thread waiter([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (sync.Wait(static_cast<std::uint64_t>(i % 3))) ++released;
      sync.Sync(1000);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    sync.Sync(static_cast<std::uint64_t>(i % 3));
    ASSERT_TRUE(sync.Wait(1000));
  }
  waiter.join();
  EXPECT_EQ(released.load(), kRounds);
}

}  // namespace
}  // namespace files
}  // namespace farhand
}  // namespace vuri
