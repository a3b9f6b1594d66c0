#include "base/system/stop_token.h"

#include <atomic>
#include <chrono>
#include <optional>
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

// The public data waits, on one waitable and on a range of them, with a
// stoppable token and with one that has no state.
struct DataWaitCase {
  const char* name;
  size_t count;          // waitables in the range; 0 is a bad list
  int ready_before;      // index made ready before the wait, -1 for none
  bool stop_before;      // stop requested before the wait
  bool token_has_state;
  enum Outcome { kReady, kTimeout, kInterrupted, kBadList } outcome;
  size_t ready_index;    // expected for kReady
};

const char* OutcomeName(DataWaitCase::Outcome outcome) {
  switch (outcome) {
    case DataWaitCase::kReady: return "ready";
    case DataWaitCase::kTimeout: return "timeout";
    case DataWaitCase::kInterrupted: return "interrupted";
    case DataWaitCase::kBadList: return "bad list";
  }
  return "?";
}

TEST(StopTokenTest, DataWaitTable) {
  const DataWaitCase kCases[] = {
      {"timeout", 3, -1, false, true, DataWaitCase::kTimeout, 0},
      {"timeout without state", 2, -1, false, false, DataWaitCase::kTimeout, 0},
      {"first ready", 3, 0, false, true, DataWaitCase::kReady, 0},
      {"last ready", 3, 2, false, true, DataWaitCase::kReady, 2},
      {"ready without state", 2, 1, false, false, DataWaitCase::kReady, 1},
      {"stop requested", 3, -1, true, true, DataWaitCase::kInterrupted, 0},
      {"stop wins over ready data", 2, 1, true, true, DataWaitCase::kInterrupted, 0},
      {"bad list", 0, -1, false, true, DataWaitCase::kBadList, 0},
      {"bad list without state", 0, -1, false, false, DataWaitCase::kBadList, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StopSource source;
    StopToken token = c.token_has_state ? source.GetToken() : StopToken();
    std::vector<Condition> conditions(c.count);
    std::vector<Waitable*> pointers;
    for (auto& condition : conditions) pointers.push_back(&condition);
    if (c.ready_before >= 0) conditions[c.ready_before].SetReady();
    if (c.stop_before) source.RequestInterruption();

    // Timed range of pointers.
    DataWaitCase::Outcome got = DataWaitCase::kReady;
    std::optional<size_t> index;
    const auto start = Clock::now();
    try {
      index = token.WaitForDataOrInterruption(pointers.begin(), pointers.end(),
                                              MillisecondsDelta(20));
      got = index ? DataWaitCase::kReady : DataWaitCase::kTimeout;
    } catch (const ExecutionInterruptedException&) {
      got = DataWaitCase::kInterrupted;
    } catch (const IncorrectWaitableListException& e) {
      EXPECT_EQ(-1, e.ErrorCode());
      got = DataWaitCase::kBadList;
    }
    EXPECT_EQ(OutcomeName(c.outcome), std::string(OutcomeName(got))) << "timed range";
    if (got == DataWaitCase::kReady && c.outcome == DataWaitCase::kReady) {
      EXPECT_EQ(c.ready_index, *index) << "timed range";
    }
    if (c.outcome == DataWaitCase::kTimeout) {
      EXPECT_GE(Clock::now() - start, 19ms) << "the whole time-out is waited";
    } else {
      EXPECT_LT(Clock::now() - start, 5s) << "no wait when the outcome is known";
    }
    if (c.outcome == DataWaitCase::kTimeout) continue;  // the untimed forms would block

    // Untimed range of objects.
    got = DataWaitCase::kReady;
    size_t untimed_index = 0;
    try {
      untimed_index = token.WaitForDataOrInterruption(conditions.begin(), conditions.end());
    } catch (const ExecutionInterruptedException&) {
      got = DataWaitCase::kInterrupted;
    } catch (const IncorrectWaitableListException&) {
      got = DataWaitCase::kBadList;
    }
    EXPECT_EQ(OutcomeName(c.outcome), std::string(OutcomeName(got))) << "untimed range";
    if (got == DataWaitCase::kReady && c.outcome == DataWaitCase::kReady) {
      EXPECT_EQ(c.ready_index, untimed_index) << "untimed range";
    }

    // Single waitable: the ready one when there is one, else the first.
    if (c.count == 0) continue;
    Condition& data = conditions[c.ready_before >= 0 ? c.ready_before : 0];
    if (c.outcome == DataWaitCase::kInterrupted) {
      EXPECT_TRUE(Interrupted([&] { token.WaitForDataOrInterruption(data); }));
      EXPECT_TRUE(Interrupted([&] { token.WaitForDataOrInterruption(data, MillisecondsDelta(10000)); }));
    } else {
      EXPECT_NO_THROW(token.WaitForDataOrInterruption(data));
      EXPECT_TRUE(token.WaitForDataOrInterruption(data, MillisecondsDelta(10000)));
    }
  }
}

TEST(StopTokenTest, DataWaitWakesOnDataOrStopFromAnotherThread) {
  StopSource source;
  StopToken token = source.GetToken();
  std::vector<Condition> conditions(3);

  std::thread producer([&] {
    std::this_thread::sleep_for(10ms);
    conditions[1].SetReady();
  });
  EXPECT_EQ(std::optional<size_t>(1), token.WaitForDataOrInterruption(
                                          conditions.begin(), conditions.end(), MillisecondsDelta(10000)));
  producer.join();

  Condition never;
  EXPECT_FALSE(token.WaitForDataOrInterruption(never, MillisecondsDelta(20)));
  EXPECT_FALSE(never.IsReady());

  std::vector<Condition> idle(2);
  std::thread stopper([&] {
    std::this_thread::sleep_for(10ms);
    source.RequestInterruption();
  });
  const auto start = Clock::now();
  EXPECT_TRUE(Interrupted([&] {
    token.WaitForDataOrInterruption(idle.begin(), idle.end(), MillisecondsDelta(10000));
  }));
  EXPECT_LT(Clock::now() - start, 5s);
  stopper.join();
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
