#include "base/system/stop_token.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vuri {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using detail::MillisecondsDelta;

const std::wstring kInterrupted = L"Задача была прервана";

// Runs |fn|; true when it threw ExecutionInterruptedException with the
// expected code and message.
template <typename Fn>
bool Interrupted(Fn fn) {
  try {
    fn();
  } catch (const ExecutionInterruptedException& e) {
    EXPECT_EQ(-1, e.ErrorCode());
    EXPECT_EQ(kInterrupted, e.ErrorMessage());
    return true;
  }
  return false;
}

TEST(StopSourceTest, CallbacksRunOnceInRegistrationOrder) {
  StopSource source;
  std::vector<std::string> calls;
  StopCallback a(source, [&] { calls.push_back("a"); });
  StopCallback b(source.GetToken(), [&] { calls.push_back("b"); });
  EXPECT_FALSE(source.InterruptionRequested());
  source.RequestInterruption();
  source.RequestInterruption();
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), calls);
  EXPECT_TRUE(source.InterruptionRequested());
  EXPECT_TRUE(source.GetToken().InterruptionRequested());
}

TEST(StopSourceTest, CallbackAfterStopRunsInTheConstructor) {
  StopSource source;
  source.RequestInterruption();
  std::thread::id ran_on;
  StopCallback late(source, [&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(std::this_thread::get_id(), ran_on);
  EXPECT_THROW(StopCallback(source, std::function<void()>()), std::bad_function_call);
}

TEST(StopSourceTest, DestroyedAndReplacedCallbacksDoNotRun) {
  StopSource source;
  std::vector<std::string> calls;
  { StopCallback gone(source, [&] { calls.push_back("gone"); }); }
  StopCallback target(source, [&] { calls.push_back("replaced"); });
  StopCallback incoming(source, [&] { calls.push_back("moved-in"); });
  target = std::move(incoming);
  StopCallback moved(std::move(target));
  source.RequestInterruption();
  EXPECT_EQ((std::vector<std::string>{"moved-in"}), calls);
}

TEST(StopSourceTest, ThrowingCallbackEndsTheRequestWithTheFlagSet) {
  StopSource source;
  int later = 0;
  StopCallback thrower(source, [] { throw std::runtime_error("callback"); });
  StopCallback after(source, [&] { ++later; });
  EXPECT_THROW(source.RequestInterruption(), std::runtime_error);
  EXPECT_TRUE(source.InterruptionRequested());
  EXPECT_EQ(0, later);
}

TEST(StopSourceTest, LinkedSources) {
  StopSource parent;
  StopSource child = StopSource::CreateLinkedStopSource(parent.GetToken());
  StopSource other_child = StopSource::CreateLinkedStopSource(parent.GetToken());
  other_child.RequestInterruption();
  EXPECT_FALSE(parent.InterruptionRequested()) << "a child must not stop its parent";
  int child_callbacks = 0;
  StopCallback on_child(child, [&] { ++child_callbacks; });
  parent.RequestInterruption();
  EXPECT_TRUE(child.InterruptionRequested());
  EXPECT_EQ(1, child_callbacks);

  StopSource late = StopSource::CreateLinkedStopSource(parent.GetToken());
  EXPECT_TRUE(late.InterruptionRequested()) << "a source linked to a stopped token starts stopped";

  StopSource unlinked = StopSource::CreateLinkedStopSource(StopToken());
  EXPECT_FALSE(unlinked.InterruptionRequested());

  StopSource multi;
  multi.PrepareState(2);
  StopSource p1, p2;
  multi.RegisterLinkedToken(p1.GetToken());
  multi.RegisterLinkedToken(p2.GetToken());
  multi.RegisterLinkedToken(p1.GetToken());  // grows past the reserved room
  p2.RequestInterruption();
  EXPECT_TRUE(multi.InterruptionRequested());
}

TEST(StopTokenTest, TokenWithoutState) {
  StopToken token;
  EXPECT_FALSE(token.CanBeInterrupted());
  EXPECT_FALSE(token.InterruptionRequested());
  EXPECT_NO_THROW(token.InterruptionPoint());
  int calls = 0;
  StopCallback never(token, [&] { ++calls; });
  const auto start = Clock::now();
  EXPECT_NO_THROW(token.WaitForInterruption(MillisecondsDelta(50)));
  EXPECT_GE(Clock::now() - start, 49ms);
  EXPECT_EQ(0, calls);
}

TEST(StopTokenTest, InterruptionPointAndSleep) {
  StopSource source;
  StopToken token = source.GetToken();
  EXPECT_TRUE(token.CanBeInterrupted());
  EXPECT_NO_THROW(token.InterruptionPoint());
  auto start = Clock::now();
  EXPECT_NO_THROW(token.WaitForInterruption(MillisecondsDelta(30)));
  EXPECT_GE(Clock::now() - start, 29ms);

  std::thread stopper([&] {
    std::this_thread::sleep_for(20ms);
    source.RequestInterruption();
  });
  start = Clock::now();
  EXPECT_TRUE(Interrupted([&] { token.WaitForInterruption(MillisecondsDelta(10000)); }));
  EXPECT_LT(Clock::now() - start, 5s);
  stopper.join();

  start = Clock::now();
  EXPECT_TRUE(Interrupted([&] { token.WaitForInterruption(MillisecondsDelta(10000)); }))
      << "a stopped token throws before sleeping";
  EXPECT_TRUE(Interrupted([&] { token.InterruptionPoint(); }));
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(StopTokenTest, WaitForDataOrInterruption) {
  StopSource source;
  StopToken token = source.GetToken();

  Condition data;
  std::thread producer([&] {
    std::this_thread::sleep_for(10ms);
    data.SetReady();
  });
  EXPECT_NO_THROW(token.WaitForDataOrInterruptionImpl(data));
  producer.join();

  Condition never;
  const auto start = Clock::now();
  EXPECT_NO_THROW(token.WaitForDataOrInterruptionImpl(never, MillisecondsDelta(30)));
  EXPECT_GE(Clock::now() - start, 29ms);
  EXPECT_FALSE(never.IsReady());

  std::thread stopper([&] {
    std::this_thread::sleep_for(10ms);
    source.RequestInterruption();
  });
  EXPECT_TRUE(Interrupted([&] { token.WaitForDataOrInterruptionImpl(never, MillisecondsDelta(10000)); }));
  stopper.join();
  EXPECT_TRUE(Interrupted([&] { token.WaitForDataOrInterruptionImpl(data); }))
      << "a stop wins even when the data is ready";

  Waiter waiter;
  EXPECT_EQ(0u, token.AddStateToWaiter(waiter));
  EXPECT_EQ(0u, waiter.Wait());

  Condition ready_data;
  ready_data.SetReady();
  EXPECT_NO_THROW(StopToken().WaitForDataOrInterruptionImpl(ready_data));
}

TEST(StopTokenTest, EmptyWaitableList) {
  try {
    StopToken::ThrowIncorrectWaitableList();
  } catch (const IncorrectWaitableListException& e) {
    EXPECT_EQ(-1, e.ErrorCode());
    EXPECT_EQ(L"Итераторы начала и конца списка waitable'ов совпадают", e.ErrorMessage());
    return;
  }
  FAIL() << "nothing thrown";
}

TEST(StopTokenTest, StopFromManyThreads) {
  for (int round = 0; round < 20; ++round) {
    StopSource source;
    std::atomic<int> calls{0};
    StopCallback callback(source, [&] { ++calls; });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { source.RequestInterruption(); });
    for (auto& t : threads) t.join();
    ASSERT_EQ(1, calls.load()) << "round " << round;
  }
}

}  // namespace
}  // namespace vuri
