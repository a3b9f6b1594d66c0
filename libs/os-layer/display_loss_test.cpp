#include "libs/os-layer/display_loss.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "libs/os-layer/testing/latch.h"

namespace vuri::os {
namespace {

using std::chrono::milliseconds;

// Long enough never to pass in a test: a step that returns is never waited
// out.
constexpr milliseconds kNeverPasses = std::chrono::hours(1);

using testing::Latch;

// The process's end, as a test sees it: what ended the process and which
// threads were held. Holding lasts until the process "ends" (Exit).
class EndRecorder {
 public:
  DisplayLoss::Exit Exit() {
    return [this](int status) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        statuses_.push_back(status);
        events_.push_back("exit");
      }
      ended_->Open();
    };
  }
  DisplayLoss::Hold Hold() {
    return [this] {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.insert(std::this_thread::get_id());
        changed_.notify_all();
      }
      ended_->Wait();
    };
  }
  void Note(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
  }
  void WaitUntilHeld(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return held_.size() >= count; });
  }
  std::vector<int> Statuses() {
    std::lock_guard<std::mutex> lock(mutex_);
    return statuses_;
  }
  std::set<std::thread::id> Held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> statuses_;
  std::set<std::thread::id> held_;
  std::vector<std::string> events_;
  std::shared_ptr<Latch> ended_ = std::make_shared<Latch>();
};

// Several threads meet the loss at once (each its own connection): one runs
// the ending, on threads of its own, with what it met; the others are held
// while it runs; the process ends once, with the ending's status.
TEST(DisplayLossTest, OneThreadEndsWhileTheOthersAreHeld) {
  constexpr int kThreads = 8;
  EndRecorder end;
  std::mutex mutex;
  std::string ending_what;
  std::set<std::thread::id> step_threads;
  DisplayLoss::Ending ending;
  ending.status = 3;
  ending.steps.push_back({[&](const std::string& what) {
                            // The others are held before the ending goes on.
                            end.WaitUntilHeld(kThreads - 1);
                            std::lock_guard<std::mutex> lock(mutex);
                            ending_what = what;
                            step_threads.insert(std::this_thread::get_id());
                            end.Note("first step");
                          },
                          kNeverPasses});
  ending.steps.push_back({[&](const std::string&) {
                            std::lock_guard<std::mutex> lock(mutex);
                            step_threads.insert(std::this_thread::get_id());
                            end.Note("second step");
                          },
                          kNeverPasses});
  DisplayLoss loss(ending, end.Exit(), end.Hold());

  Latch go;
  std::vector<std::thread::id> callers(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      callers[i] = std::this_thread::get_id();
      go.Wait();
      loss.Meet("thread " + std::to_string(i));
    });
  }
  go.Open();
  for (std::thread& thread : threads) thread.join();

  EXPECT_TRUE(loss.Met());
  EXPECT_EQ(end.Statuses(), std::vector<int>{3});
  EXPECT_EQ(end.Events(), (std::vector<std::string>{"first step", "second step", "exit"}));
  const std::set<std::thread::id> held = end.Held();
  ASSERT_EQ(held.size(), static_cast<std::size_t>(kThreads - 1));
  int ender = -1;
  for (int i = 0; i < kThreads; ++i) {
    if (!held.count(callers[i])) ender = i;
  }
  ASSERT_GE(ender, 0);
  EXPECT_EQ(ending_what, "thread " + std::to_string(ender)) << "the ending names what its own caller met";
  for (std::thread::id caller : callers) {
    EXPECT_EQ(step_threads.count(caller), 0u) << "a step ran on a thread that met the loss";
  }
}

// How the ending's first step goes; the second step records that it ran.
enum class FirstStep { kReturns, kThrows, kHangs, kMeetsTheLoss };

struct StepCase {
  const char* name;
  FirstStep first;
  milliseconds bound;
  // Threads held when the process ends: the step's own, when it meets the
  // loss itself.
  std::size_t held;
};

class DisplayLossStepTest : public ::testing::TestWithParam<StepCase> {};

// Whatever the first step does, the next one runs and the process ends with
// the status: a step that never returns is left behind once its bound has
// passed, and one whose thread meets the loss (a flush that touched the X
// server) is held like any other thread.
TEST_P(DisplayLossStepTest, TheEndingGoesOn) {
  const StepCase& c = GetParam();
  EndRecorder end;
  // Opened once the test is over: a hanging step's thread outlives the test.
  auto hang = std::make_shared<Latch>();
  // Opened when a step that met the loss has left it.
  auto left = std::make_shared<Latch>();
  DisplayLoss* loss_of_step = nullptr;
  DisplayLoss::Ending ending;
  ending.status = 5;
  ending.steps.push_back({[&c, hang, left, &loss_of_step](const std::string&) {
                            switch (c.first) {
                              case FirstStep::kReturns:
                                return;
                              case FirstStep::kThrows:
                                throw std::runtime_error("step failed");
                              case FirstStep::kHangs:
                                hang->Wait();
                                return;
                              case FirstStep::kMeetsTheLoss:
                                loss_of_step->Meet("the step's own connection");
                                left->Open();
                                return;
                            }
                          },
                          c.bound});
  ending.steps.push_back({[&end](const std::string&) { end.Note("second step"); }, kNeverPasses});
  DisplayLoss loss(ending, end.Exit(), end.Hold());
  loss_of_step = &loss;

  loss.Meet("the interface's connection");

  EXPECT_EQ(end.Statuses(), std::vector<int>{5}) << c.name;
  EXPECT_EQ(end.Events(), (std::vector<std::string>{"second step", "exit"})) << c.name;
  if (c.first == FirstStep::kMeetsTheLoss) left->Wait();
  EXPECT_EQ(end.Held().size(), c.held) << c.name;
  EXPECT_FALSE(hang->IsOpen()) << c.name;
  hang->Open();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DisplayLossStepTest,
    ::testing::Values(StepCase{"returns", FirstStep::kReturns, kNeverPasses, 0},
                      StepCase{"throws", FirstStep::kThrows, kNeverPasses, 0},
                      StepCase{"hangs", FirstStep::kHangs, milliseconds(10), 0},
                      StepCase{"meets_the_loss", FirstStep::kMeetsTheLoss, milliseconds(10), 1}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Whether the thread that holds a marked lock when it meets the loss runs the
// ending or is held (another thread met the loss first).
enum class Holder { kEnds, kIsHeld };

struct LockCase {
  const char* name;
  Holder holder;
};

class DisplayLossLockTest : public ::testing::TestWithParam<LockCase> {};

// A thread that meets the loss while it holds a lock that it marked lets go
// of the lock, whether it runs the ending or is held, so that a step that
// needs the lock (as the closing of the network, run under the lock that the
// window loop holds while it draws) gets it, and the ending goes on to the
// exit. A step that never got the lock would be left behind at its bound,
// which only a failure waits out.
TEST_P(DisplayLossLockTest, AThreadThatMeetsItLetsGoOfTheLockItMarked) {
  const LockCase& c = GetParam();
  // Shared with the step's thread, which outlives the test when it never
  // gets the lock.
  struct Shared {
    std::mutex lock;
    Latch step_started;
  };
  auto shared = std::make_shared<Shared>();
  auto end = std::make_shared<EndRecorder>();
  DisplayLoss::Ending ending;
  ending.status = 5;
  ending.steps.push_back({[shared, end](const std::string&) {
                            shared->step_started.Open();
                            std::lock_guard<std::mutex> lock(shared->lock);
                            end->Note("the step took the lock");
                          },
                          std::chrono::seconds(20)});
  DisplayLoss loss(ending, end->Exit(), end->Hold());

  Latch locked;
  std::thread::id holder_id;
  bool still_owned = true;
  std::thread holder([&] {
    holder_id = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(shared->lock);
    const DisplayLoss::LetGoOnLoss mark(lock);
    locked.Open();
    // Held: the other thread runs the ending, whose step waits for the lock.
    if (c.holder == Holder::kIsHeld) shared->step_started.Wait();
    loss.Meet("the holder's connection");
    still_owned = lock.owns_lock();
  });
  locked.Wait();
  if (c.holder == Holder::kIsHeld) loss.Meet("another thread's connection");
  holder.join();

  EXPECT_EQ(end->Statuses(), std::vector<int>{5});
  EXPECT_EQ(end->Events(), (std::vector<std::string>{"the step took the lock", "exit"}));
  EXPECT_FALSE(still_owned);
  const std::set<std::thread::id> held = end->Held();
  EXPECT_EQ(held.count(holder_id), c.holder == Holder::kIsHeld ? 1u : 0u);
  EXPECT_EQ(held.size(), c.holder == Holder::kIsHeld ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Holders, DisplayLossLockTest,
                         ::testing::Values(LockCase{"ends", Holder::kEnds}, LockCase{"is_held", Holder::kIsHeld}),
                         [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vuri::os
