#pragma once

// Stage timers that a test fires (Stage::TimerFactory): each records its
// name and the delay it was given and waits until it is fired (stopped),
// which makes its call at once. A timer records its delay on its own thread
// as it starts waiting: wait for Delays() to show it before firing it.

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "libs/fh-lib/implementation/network/stages/deadline.h"

namespace vuri {
namespace farhand {
namespace testing {

class ManualTimers {
 public:
  Stage::TimerFactory Factory() {
    return [this](std::wstring_view name) { return std::make_unique<Timer>(name, *this); };
  }
  // Delays of the timers started so far (of those named `name`, when given).
  std::vector<Sleeper::Duration> Delays(std::wstring_view name = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Sleeper::Duration> delays;
    for (const auto& [timer, delay] : delays_) {
      if (name.empty() || timer == name) delays.push_back(delay);
    }
    return delays;
  }
  // Fires the newest timer (named `name`, when given) that is still there;
  // false when there is none.
  bool FireNewest(std::wstring_view name = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = live_.rbegin(); it != live_.rend(); ++it) {
      if (!name.empty() && (*it)->Name() != name) continue;
      (*it)->Stop();
      return true;
    }
    return false;
  }

 private:
  class Timer : public Sleeper {
   public:
    Timer(std::wstring_view name, ManualTimers& owner) : Sleeper(name), owner_(owner) {
      std::lock_guard<std::mutex> lock(owner_.mutex_);
      owner_.live_.push_back(this);
    }
    ~Timer() override {
      Stop();
      Join();
      std::lock_guard<std::mutex> lock(owner_.mutex_);
      owner_.live_.erase(std::find(owner_.live_.begin(), owner_.live_.end(), this));
    }
    std::wstring_view Name() const { return name_; }

   protected:
    std::future_status Wait(const std::function<void()>& call, Duration period) override {
      {
        std::lock_guard<std::mutex> lock(owner_.mutex_);
        owner_.delays_.emplace_back(std::wstring(name_), period);
      }
      return WaitOnce(call, std::chrono::hours(24));
    }

   private:
    ManualTimers& owner_;
  };

  std::mutex mutex_;
  std::vector<Timer*> live_;
  std::vector<std::pair<std::wstring, Sleeper::Duration>> delays_;
};

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
