#include "app/far-hand-client/implementation/threading/controlled_thread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>

#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "app/far-hand-client/implementation/threading/thread_id.h"

namespace vuri {
namespace farhand {
namespace threading {
namespace {

using namespace std::chrono_literals;

// A policy that records its calls and whose ThreadMain either finishes at
// once or waits on a condition variable until stopped.
class RecordingPolicy : public IControlledThreadPolicy {
 public:
  enum class Main { kFinish, kWait, kThrowStd, kThrowInt };
  explicit RecordingPolicy(Main main) : main_(main) {}

  void ThreadOnStart() override { Add("start"); }
  void ThreadStopRequest(std::uint64_t) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      calls_.push_back("stop-request");
    }
    cv_.notify_all();
  }
  void ThreadOnStop() override { Add("on-stop"); }
  bool ThreadOnBeforeMain() override { return true; }
  bool ThreadMain() override {
    Add("main");
    switch (main_) {
      case Main::kFinish:
        return true;
      case Main::kThrowStd:
        throw std::runtime_error("policy failed");
      case Main::kThrowInt:
        throw 7;
      case Main::kWait: {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return stop_; });
        return false;
      }
    }
    return true;
  }
  void ThreadError(const std::exception* e) override { Add(e ? std::string("error:") + e->what() : "error:null"); }
  void ThreadOnAfterMain() override { Add("after"); }

  // The calls in order; repeated "main" calls (the loop may turn again
  // between the stop request and the cleared flag) count once.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& c : calls_) {
      if (!(c == "main" && !out.empty() && out.back() == "main")) out.push_back(c);
    }
    return out;
  }
  void ResetStop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }

 private:
  void Add(std::string c) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(c));
  }
  Main main_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::vector<std::string> calls_;
};

bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(ThreadIdTest, IsTheNativeHandle) {
  EXPECT_EQ(ThreadIdToNumber(std::thread::id()), 0u);
  EXPECT_EQ(ThreadIdToNumber(std::this_thread::get_id()), static_cast<std::uint64_t>(pthread_self()));
}

TEST(ControlledThreadTest, StartStopAndTheStateLines) {
  testing::LogCapture log;
  auto policy = std::make_shared<RecordingPolicy>(RecordingPolicy::Main::kWait);
  ControlledThread thread(L"Worker", policy);
  thread.Stop();
  EXPECT_TRUE(log.Has(L"[Worker] thread IS ALREADY STOPPED"));
  EXPECT_TRUE(policy->Calls().empty());

  thread.Start();
  EXPECT_TRUE(log.Has(L"[Worker] STATE BEFORE START: enabled=false, thread=null, thread_joinable=null"));
  EXPECT_TRUE(thread.IsEnabled());
  thread.Start();
  EXPECT_EQ(log.Count(L"[Worker] thread START begin"), 1);
  EXPECT_EQ(log.Count(L"STATE BEFORE START: enabled=true"), 1);
  EXPECT_TRUE(log.Has(L"thread_joinable=true"));
  // The line comes before the policy's ThreadMain runs: wait for both, so
  // that the stop request finds the work started.
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<std::string> calls = policy->Calls();
    return log.Has(L"[Worker] thread MAIN") && std::find(calls.begin(), calls.end(), "main") != calls.end();
  }));

  thread.Stop();
  EXPECT_FALSE(thread.IsEnabled());
  EXPECT_FALSE(thread.GetThreadId().has_value());
  // ThreadMain may turn once more between the stop request and the cleared
  // flag; everything else comes in this order.
  std::vector<std::string> calls = policy->Calls();
  calls.erase(std::remove(calls.begin() + 2, calls.end(), "main"), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "main", "stop-request", "after", "on-stop"}));
  EXPECT_LT(log.IndexOf(L"[Worker] thread END"), log.IndexOf(L"[Worker] thread STOP end"));
}

TEST(ControlledThreadTest, FinishedWorkRestartsAndFailuresReachThePolicy) {
  struct Case {
    RecordingPolicy::Main main;
    std::vector<std::string> calls;
    const wchar_t* line;
  };
  const Case cases[] = {
      {RecordingPolicy::Main::kFinish, {"start", "main", "after"}, L"[Worker] thread SOFT EXIT"},
      {RecordingPolicy::Main::kThrowStd, {"start", "main", "error:policy failed"}, L"[Worker] thread running FAIL: policy failed"},
      {RecordingPolicy::Main::kThrowInt, {"start", "main", "error:null"}, L"[Worker] thread running FAIL: UNKNOWN"},
  };
  for (const auto& c : cases) {
    testing::LogCapture log;
    auto policy = std::make_shared<RecordingPolicy>(c.main);
    ControlledThread thread(L"Worker", policy);
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsEnabled(); }));
    ASSERT_TRUE(WaitUntil([&] { return log.Has(L"[Worker] thread END"); }));
    EXPECT_EQ(policy->Calls(), c.calls);
    EXPECT_TRUE(log.Has(c.line)) << log.Dump();
    thread.Start();
    EXPECT_TRUE(log.Has(L"[Worker] thread RESTART begin"));
    EXPECT_TRUE(log.Has(L"[Worker] thread RESTART end"));
    ASSERT_TRUE(WaitUntil([&] { return log.Count(L"[Worker] thread END") == 2; }));
  }
}

// A policy that restarts, stops or destroys its own thread object from the
// worker thread.
class SelfControlPolicy : public RecordingPolicy {
 public:
  enum class Action { kRestart, kStop, kDestroy };
  SelfControlPolicy(Action action) : RecordingPolicy(Main::kFinish), action_(action) {}
  ControlledThread* owner = nullptr;
  std::unique_ptr<ControlledThread>* holder = nullptr;
  std::promise<void> acted;

  bool ThreadMain() override {
    if (!done_.exchange(true)) {
      switch (action_) {
        case Action::kRestart:
          owner->Stop();   // Finished, handle left in place
          owner->Start();  // restart from the worker's own thread
          break;
        case Action::kStop:
          owner->Stop();
          break;
        case Action::kDestroy:
          holder->reset();
          break;
      }
      acted.set_value();
    }
    return true;
  }

 private:
  Action action_;
  std::atomic<bool> done_{false};
};

TEST(ControlledThreadTest, ControlFromTheWorkersOwnThreadNeverTerminates) {
  for (auto action : {SelfControlPolicy::Action::kRestart, SelfControlPolicy::Action::kStop,
                      SelfControlPolicy::Action::kDestroy}) {
    testing::LogCapture log;
    auto policy = std::make_shared<SelfControlPolicy>(action);
    auto thread = std::make_unique<ControlledThread>(L"Self", policy);
    policy->owner = thread.get();
    policy->holder = &thread;
    auto acted = policy->acted.get_future();
    thread->Start();
    ASSERT_EQ(acted.wait_for(5s), std::future_status::ready);
    if (action == SelfControlPolicy::Action::kRestart) {
      EXPECT_TRUE(WaitUntil([&] { return log.Has(L"[Self] JOIN IN SAME THREAD"); }));
      EXPECT_TRUE(WaitUntil([&] { return log.Has(L"IT IS VERY STRANGE"); }));
    } else {
      EXPECT_TRUE(WaitUntil([&] { return log.Has(L"[Self] JOIN IN SAME THREAD"); }));
    }
    // The body ends on its own; the object (when it still exists) joins or
    // drops the handle without terminating.
    ASSERT_TRUE(WaitUntil([&] { return log.Count(L"[Self] thread END") >= 1; }));
    thread.reset();
    // Give a detached body time to leave before the log capture goes.
    ASSERT_TRUE(WaitUntil([&] { return policy.use_count() == 1; }));
  }
}

TEST(ControlledThreadTest, DestroyingARunningObjectStopsItFirst) {
  auto policy = std::make_shared<RecordingPolicy>(RecordingPolicy::Main::kWait);
  {
    ControlledThread thread(L"Worker", policy);
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return policy->Calls().size() >= 2; }));
  }
  const auto calls = policy->Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.back(), "on-stop");
  EXPECT_EQ(policy.use_count(), 1);
}

}  // namespace
}  // namespace threading
}  // namespace farhand
}  // namespace vuri
