#include "base/system/waitable.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/system/yield_processor.h"

namespace vuri {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using detail::MillisecondsDelta;

TEST(ConditionTest, SetReadyTwiceRunsCallbacksOnce) {
  Condition condition;
  std::vector<std::string> calls;
  condition.AddOnReadyCallback([&] { calls.push_back("a"); });
  condition.AddOnReadyCallback([&] { calls.push_back("b"); });
  EXPECT_FALSE(condition.IsReady());
  condition.SetReady();
  condition.SetReady();
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), calls);
  EXPECT_TRUE(condition.IsReady());
  const auto start = Clock::now();
  condition.Wait();
  EXPECT_TRUE(condition.WaitFor(MillisecondsDelta(5000)));
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(ConditionTest, ResetConditionRunsEveryCallbackAgain) {
  ResetCondition condition;
  condition.SetReady();
  int immediate = 0;
  int later = 0;
  auto position = condition.AddOnReadyCallback([&] { ++immediate; });
  EXPECT_EQ(1, immediate) << "a callback on a ready object runs at once";
  condition.Reset();
  EXPECT_FALSE(condition.IsReady());
  condition.AddOnReadyCallback([&] { ++later; });
  condition.SetReady();
  EXPECT_EQ(2, immediate);
  EXPECT_EQ(1, later);
  condition.RemoveOnReadyCallback(position);
  condition.Reset();
  condition.SetReady();
  EXPECT_EQ(2, immediate) << "a removed callback ran";
  EXPECT_EQ(2, later);
}

TEST(ConditionTest, WaitCallbackRunsOnlyWhileNotReady) {
  Condition condition;
  int wait_calls = 0;
  condition.SetWaitCallback([&] { ++wait_calls; });
  EXPECT_EQ(0, wait_calls) << "installing it must not run it";
  EXPECT_FALSE(condition.WaitFor(MillisecondsDelta(1)));
  EXPECT_EQ(1, wait_calls);
  condition.AddOnReadyCallback([] {});
  EXPECT_EQ(2, wait_calls);
  EXPECT_FALSE(condition.WaitUntil(DateTime::Now()));
  EXPECT_EQ(3, wait_calls);
  condition.SetReady();
  condition.Wait();
  condition.AddOnReadyCallback([] {});
  EXPECT_TRUE(condition.WaitFor(MillisecondsDelta(1)));
  EXPECT_EQ(3, wait_calls) << "it ran on a ready object";
  condition.SetWaitCallback({});
}

TEST(ConditionTest, PastDeadlineReturnsCurrentReadiness) {
  Condition condition;
  const DateTime past = DateTime::Now() + MillisecondsDelta(-10000);
  const auto start = Clock::now();
  EXPECT_FALSE(condition.WaitUntil(past));
  EXPECT_FALSE(detail::WaitNextUntil(condition, past));
  condition.SetReady();
  EXPECT_TRUE(condition.WaitUntil(past));
  EXPECT_TRUE(detail::WaitNextUntil(condition, past));
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(ConditionTest, SpecialDeadlines) {
  Condition condition;
  const auto start = Clock::now();
  EXPECT_FALSE(condition.WaitUntil(DATETIME_NEG_INFINITY));
  EXPECT_FALSE(condition.WaitUntil(DATETIME_NOT_A_DATETIME));
  EXPECT_LT(Clock::now() - start, 5s);
  std::thread setter([&] {
    std::this_thread::sleep_for(10ms);
    condition.SetReady();
  });
  EXPECT_TRUE(condition.WaitUntil(DATETIME_POS_INFINITY));
  setter.join();
}

TEST(ConditionTest, TimedWaitLastsTheGivenTime) {
  Condition condition;
  const auto start = Clock::now();
  EXPECT_FALSE(condition.WaitFor(MillisecondsDelta(50)));
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, 49ms);
  EXPECT_LT(elapsed, 5s);
}

TEST(ConditionTest, SetReadyOnAnotherThreadWakesWaiters) {
  Condition condition;
  std::vector<std::thread> waiters;
  std::atomic<int> woken{0};
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      if (condition.WaitFor(MillisecondsDelta(10000))) ++woken;
    });
  }
  std::this_thread::sleep_for(10ms);
  condition.SetReady();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(4, woken.load());
}

TEST(ConditionTest, ThrowingCallbackLeavesFlagSetAndStillWakesWaiters) {
  Condition condition;
  int after = 0;
  condition.AddOnReadyCallback([] { throw std::runtime_error("boom"); });
  condition.AddOnReadyCallback([&] { ++after; });
  std::thread waiter([&] { EXPECT_TRUE(condition.WaitFor(MillisecondsDelta(10000))); });
  std::this_thread::sleep_for(10ms);
  EXPECT_THROW(condition.SetReady(), std::runtime_error);
  waiter.join();
  EXPECT_TRUE(condition.IsReady());
  EXPECT_EQ(0, after) << "callbacks after the throwing one must not run";
}

TEST(ConditionTest, EmptyCallbacksThrowBadFunctionCall) {
  Condition ready;
  ready.SetReady();
  EXPECT_THROW(ready.AddOnReadyCallback({}), std::bad_function_call);
  // The mutex was released: the object is still usable.
  int calls = 0;
  ready.AddOnReadyCallback([&] { ++calls; });
  EXPECT_EQ(1, calls);

  Condition not_ready;
  not_ready.AddOnReadyCallback({});
  EXPECT_THROW(not_ready.SetReady(), std::bad_function_call);
  EXPECT_TRUE(not_ready.IsReady());
}

// A waitable whose readiness is kept outside, as body objects do: the base
// SetReady only runs the callbacks.
class FlagWaitable : public Waitable {
 public:
  void Wait() override {}
  bool WaitFor(const DateTimeDelta&) override { return flag; }
  bool WaitUntil(const DateTime&) override { return flag; }
  bool IsReady() const override { return flag; }
  bool flag = false;
};

TEST(WaitableTest, BaseSetReadyRunsCallbacksEveryTime) {
  FlagWaitable waitable;
  int calls = 0;
  waitable.AddOnReadyCallback([&] { ++calls; });
  waitable.SetReady();
  waitable.SetReady();
  EXPECT_EQ(2, calls);
}

TEST(WaiterTest, ReadyWaitableMakesTheWaiterReadyInAdd) {
  Condition first, second;
  second.SetReady();
  Waiter waiter;
  EXPECT_EQ(0u, waiter.Add(first));
  EXPECT_EQ(1u, waiter.Add(second));
  EXPECT_EQ(1u, waiter.Wait());
  first.SetReady();
  EXPECT_EQ(1u, waiter.Wait()) << "the first ready waitable wins";
  EXPECT_EQ(std::optional<size_t>(1), waiter.WaitFor(MillisecondsDelta(0)));
}

TEST(WaiterTest, EmptyWaiter) {
  Waiter waiter;
  auto start = Clock::now();
  EXPECT_EQ(0u, waiter.Wait());
  EXPECT_LT(Clock::now() - start, 5s);
  start = Clock::now();
  EXPECT_EQ(std::nullopt, waiter.WaitFor(MillisecondsDelta(50)));
  EXPECT_GE(Clock::now() - start, 49ms);
}

TEST(WaiterTest, WaitsForTheFirstOfSeveral) {
  Condition a, b, c;
  Waiter waiter;
  waiter.Add(a);
  waiter.Add(b);
  waiter.Add(c);
  EXPECT_EQ(std::nullopt, waiter.WaitFor(MillisecondsDelta(1)));
  std::thread setter([&] {
    std::this_thread::sleep_for(10ms);
    c.SetReady();
  });
  EXPECT_EQ(std::optional<size_t>(2), waiter.WaitUntil(DateTime::Now() + MillisecondsDelta(10000)));
  setter.join();
}

TEST(WaiterTest, DestroyedWaiterLeavesNoCallback) {
  Condition a, b;
  {
    Waiter waiter;
    waiter.Add(a);
    waiter.Add(b);
  }
  a.SetReady();  // would touch the destroyed waiter if a registration stayed
  int calls = 0;
  b.AddOnReadyCallback([&] { ++calls; });
  b.SetReady();
  EXPECT_EQ(1, calls);
}

// Records what the waits offered to it.
class RecordingYieldProcessor : public YieldProcessor {
 public:
  void Yield() override { calls.push_back("once"); }
  void Yield(const DateTime&) override { calls.push_back("until"); }
  void Yield(Waitable&) override { calls.push_back("waitable"); }
  void Yield(Waitable&, const DateTime&) override { calls.push_back("waitable until"); }
  std::vector<std::string> calls;
};

TEST(YieldProcessorTest, WaitsOfferThemselvesToTheInstalledProcessor) {
  EXPECT_EQ(nullptr, YieldProcessor::Instance());
  vuri::Yield();  // no processor: returns at once
  Condition condition;
  {
    Factory::TemplateItem<YieldProcessor, RecordingYieldProcessor, true> item(
        GetYieldProcessorFactory());
    ASSERT_EQ(&item.Object(), YieldProcessor::Instance());
    EXPECT_FALSE(condition.WaitFor(MillisecondsDelta(1)));
    vuri::Yield();
    vuri::Yield(DateTime::Now());
    condition.SetReady();
    condition.Wait();  // ready: nothing offered
    EXPECT_EQ((std::vector<std::string>{"waitable until", "once", "until"}), item.Object().calls);
  }
  EXPECT_EQ(nullptr, YieldProcessor::Instance());
}

}  // namespace
}  // namespace vuri
