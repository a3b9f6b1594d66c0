#include "base/system/semaphore.h"

#include <cerrno>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/throw_helpers.h"

namespace vuri {
namespace {

using namespace std::chrono_literals;

TEST(SemaphoreTest, TimedWaitTakesOnlyAvailableUnits) {
  Semaphore empty(0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(empty.TimedWait(0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  Semaphore one(1);
  EXPECT_TRUE(one.TimedWait(0));
  EXPECT_FALSE(one.TimedWait(0)) << "the unit was taken, the count must be 0";

  Semaphore two(0);
  two.Post();
  two.Post();
  EXPECT_TRUE(two.TimedWait(10));
  EXPECT_TRUE(two.TimedWait(10));
  EXPECT_FALSE(two.TimedWait(10));
}

TEST(SemaphoreTest, TimedWaitTimesOutAfterTheGivenTime) {
  Semaphore sem(0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sem.TimedWait(50));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, 50ms);
  EXPECT_LT(elapsed, 5s);
}

TEST(SemaphoreTest, InfiniteTimedWaitBehavesLikeWait) {
  Semaphore sem(0);
  std::thread poster([&] {
    std::this_thread::sleep_for(20ms);
    sem.Post();
  });
  EXPECT_TRUE(sem.TimedWait(Semaphore::kInfinite));
  poster.join();
  EXPECT_FALSE(sem.TimedWait(0));
}

TEST(SemaphoreTest, PostWakesWaitOnAnotherThread) {
  Semaphore request(0), reply(0);
  std::thread echo([&] {
    for (int i = 0; i < 100; ++i) {
      request.Wait();
      reply.Post();
    }
  });
  for (int i = 0; i < 100; ++i) {
    request.Post();
    ASSERT_TRUE(reply.TimedWait(10000)) << "round trip " << i;
  }
  echo.join();
}

// Waiters that time out race with posts: a unit is never lost and never
// handed out twice, whichever comes first.
TEST(SemaphoreTest, TimedOutWaitersNeitherLoseNorDuplicateUnits) {
  constexpr int kPosts = 20000;
  constexpr int kWaiters = 4;
  Semaphore sem(0);
  std::atomic<int> taken{0};
  std::atomic<bool> posting{true};
  std::vector<std::thread> waiters;
  for (int w = 0; w < kWaiters; ++w) {
    waiters.emplace_back([&] {
      while (posting.load()) {
        if (sem.TimedWait(1)) ++taken;
      }
    });
  }
  for (int i = 0; i < kPosts; ++i) {
    sem.Post();
    if (i % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  posting = false;
  for (auto& waiter : waiters) waiter.join();
  while (sem.TimedWait(0)) ++taken;
  EXPECT_EQ(taken.load(), kPosts);
  EXPECT_FALSE(sem.TimedWait(5)) << "no unit may be left over";
}

TEST(SemaphoreTest, CreationFailureThrowsWithTheSystemText) {
  // A count above the system's maximum cannot be created.
  try {
    Semaphore too_many(0xFFFFFFFEu);
    FAIL() << "creation must fail";
  } catch (const Exception& e) {
    EXPECT_EQ(-1, e.ErrorCode());
    errno = EINVAL;
    const std::wstring system_text = GetSysErrorMsg();
    EXPECT_FALSE(system_text.empty());
    EXPECT_EQ(L"Не удалось создать семафор. " + system_text, e.ErrorMessage());
  }
}

TEST(SemaphoreTest, MoveTransfersTheHandle) {
  Semaphore a(1);
  Semaphore b(std::move(a));
  EXPECT_TRUE(b.TimedWait(0));
  Semaphore c(0);
  c = std::move(b);
  c.Post();
  EXPECT_TRUE(c.TimedWait(0));
  // The moved-from objects release nothing; using one is a clear error.
  try {
    a.Post();
    FAIL() << "Post on a moved-from semaphore must throw";
  } catch (const Exception& e) {
    EXPECT_EQ(-1, e.ErrorCode());
  }
}

TEST(CondSemaphoreTest, TwoSlotSemaphoreAdmitsAThirdAfterARelease) {
  CondSemaphore sem([](unsigned long holders) { return holders < 2; });
  auto first = sem.Wait();
  auto second = sem.Wait();
  std::atomic<bool> admitted{false};
  std::promise<void> done;
  std::thread third([&] {
    auto locker = sem.Wait();
    admitted = true;
    done.set_value();
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(admitted) << "a third holder was admitted while two held";
  first.reset();
  const bool in_time = done.get_future().wait_for(10s) == std::future_status::ready;
  second.reset();  // unblocks the thread even if the release above was missed
  third.join();
  EXPECT_TRUE(in_time) << "the release did not admit the waiting thread";
  EXPECT_TRUE(admitted);
}

TEST(CondSemaphoreTest, NotifyReevaluatesAPredicateOnOutsideState) {
  std::atomic<bool> open{false};
  CondSemaphore sem([&](unsigned long) { return open.load(); });
  sem.Notify();  // no waiters: nothing happens
  std::promise<void> done;
  std::thread waiter([&] {
    auto locker = sem.Wait();
    done.set_value();
  });
  std::this_thread::sleep_for(20ms);
  open = true;
  sem.Notify();
  const bool in_time = done.get_future().wait_for(10s) == std::future_status::ready;
  waiter.join();
  EXPECT_TRUE(in_time);
}

TEST(CondSemaphoreTest, EmptyPredicateThrowsAndCountsNoHolder) {
  CondSemaphore empty{std::function<bool(unsigned long)>()};
  EXPECT_THROW(empty.Wait(), std::bad_function_call);

  unsigned long seen = 99;
  CondSemaphore counting([&](unsigned long holders) {
    seen = holders;
    return true;
  });
  auto a = counting.Wait();
  auto b = counting.Wait();
  EXPECT_EQ(1u, seen);
  b.reset();
  auto c = counting.Wait();
  EXPECT_EQ(1u, seen) << "a released locker must no longer count";
}

}  // namespace
}  // namespace vuri
