#pragma once

// What the remote-control tests stand on: the frame's objects over a fake GUI
// context, a pump for the logic thread's queue, a recorder of events, and a
// manual steady clock.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "libs/fh-lib/implementation/remotecontrol/steady_clock.h"
#include "libs/quillet/quillet/co_context.h"

namespace vuri {
namespace farhand {
namespace testing {

// A clock that moves only when told: Advance, or SleepUntil (which records
// how long it was asked to sleep). Thread-safe.
class ManualClock final : public SteadyClock {
 public:
  TimePoint Now() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }
  void SleepUntil(TimePoint when) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sleeps_.push_back(when > now_ ? when - now_ : std::chrono::nanoseconds(0));
    if (when > now_) now_ = when;
  }
  void Advance(std::chrono::nanoseconds by) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += by;
  }
  std::vector<std::chrono::nanoseconds> Sleeps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
  }

 private:
  std::mutex mutex_;
  TimePoint now_{std::chrono::seconds(1000)};
  std::vector<std::chrono::nanoseconds> sleeps_;
};

class SessionFixture : public ::testing::Test {
 protected:
  SessionFixture() : context{events, queue, gui, info, options, co} {}

  // Runs what was queued for the logic thread until nothing is left.
  void Pump() {
    for (int round = 0; round < 100; ++round) {
      auto batch = queue.TakeAll();
      if (batch.empty()) return;
      for (auto& closure : batch) closure();
    }
  }

  // Pumps until `done` holds or `seconds` pass.
  template <class Pred>
  bool PumpUntil(Pred done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // Records every emission of E under `name`.
  template <class E>
  void Record(const std::string& name) {
    recorder.Connect<E>([this, name](const E&) { seen.push_back(name); });
  }
  std::size_t Count(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& s : seen) n += s == name ? 1 : 0;
    return n;
  }
  int IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i] == name) return static_cast<int>(i);
    }
    return -1;
  }

  LogCapture log;
  EventSystem events;
  SafeQueue queue;
  FakeGUIContext gui;
  informers::InfoDataStorage info;
  ProgramOptionsData options;
  CoContext co;
  AppContext context;
  EventSubscriptionList recorder{events};
  std::vector<std::string> seen;
};

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
