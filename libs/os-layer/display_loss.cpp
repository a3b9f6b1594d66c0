#include "libs/os-layer/display_loss.h"

#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace vuri::os {
namespace {

// What a step's thread and the thread that waits for it share; either may
// outlive the other.
struct StepRun {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

// Runs `step` on a thread of its own and waits until it returns or its bound
// passes, whichever comes first. A step whose thread cannot start is skipped.
void RunBounded(const DisplayLoss::Step& step, const std::string& what) {
  if (!step.run) return;
  auto run = std::make_shared<StepRun>();
  try {
    std::thread([run, body = step.run, what] {
      try {
        body(what);
      } catch (...) {
      }
      std::lock_guard<std::mutex> lock(run->mutex);
      run->done = true;
      run->finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return;
  }
  std::unique_lock<std::mutex> lock(run->mutex);
  run->finished.wait_for(lock, step.bound, [&run] { return run->done; });
}

// The newest mark of the calling thread; each mark links to the one it was
// made inside.
thread_local DisplayLoss::LetGoOnLoss* t_newest_mark = nullptr;

}  // namespace

DisplayLoss::LetGoOnLoss::LetGoOnLoss(std::unique_lock<std::mutex>& lock) : lock_(lock), outer_(t_newest_mark) {
  t_newest_mark = this;
}

DisplayLoss::LetGoOnLoss::~LetGoOnLoss() { t_newest_mark = outer_; }

void DisplayLoss::LetGoOnLoss::LetGoOfMarked() {
  for (LetGoOnLoss* mark = t_newest_mark; mark; mark = mark->outer_) {
    if (mark->lock_.owns_lock()) mark->lock_.unlock();
  }
}

DisplayLoss::DisplayLoss(Ending ending, Exit exit, Hold hold)
    : ending_(std::move(ending)), exit_(std::move(exit)), hold_(std::move(hold)) {}

void DisplayLoss::Meet(const std::string& what) {
  LetGoOnLoss::LetGoOfMarked();
  if (met_.exchange(true)) {
    hold_();
    return;
  }
  for (const Step& step : ending_.steps) RunBounded(step, what);
  exit_(ending_.status);
}

void DisplayLoss::ExitNow(int status) { ::_exit(status); }

void DisplayLoss::HoldForever() {
  for (;;) ::pause();
}

}  // namespace vuri::os
