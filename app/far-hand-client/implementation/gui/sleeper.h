#pragma once

// Delayed calls on a thread of their own. A Sleeper makes its call once:
// when the delay has passed, or at once when it is stopped earlier. A Ticker
// makes it once per period until it is stopped, and once more at the stop.
// The calls run on the background thread and must only queue work (events
// through an EventQueuer). Destruction stops the object and waits until the
// thread has made its last call and ended.

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string_view>
#include <utility>

#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {

class Sleeper {
 public:
  using Duration = std::chrono::steady_clock::duration;

  // `name` must have static lifetime; it appears only in log lines.
  explicit Sleeper(std::wstring_view name) : name_(name) {}
  Sleeper(const Sleeper&) = delete;
  Sleeper& operator=(const Sleeper&) = delete;
  virtual ~Sleeper() {
    Stop();
    Join();
  }

  // Starts the background thread; called once per object. Throws
  // std::system_error when no thread can be started.
  template <class F>
  void Run(F&& call, Duration duration) {
    FH_LOG(kDebug, L"%1%: Start...", std::wstring(name_));
    stop_future_ = stop_.get_future();
    task_ = std::async(std::launch::async, [this, call = std::function<void()>(std::forward<F>(call)), duration] {
      Wait(call, duration);
      FH_LOG(kDebug, L"%1%: Stop...", std::wstring(name_));
    });
  }

  // Ends the wait; the call is then made at once. Harmless when repeated.
  void Stop() {
    FH_LOG(kDebug, L"%1%: Stopping sleeper...", std::wstring(name_));
    if (!stopped_.exchange(true)) stop_.set_value();
  }

 protected:
  // Waits until the background thread has ended.
  void Join() {
    if (task_.valid()) task_.wait();
  }

  // One wait of `period` (or until stopped), then the call.
  std::future_status WaitOnce(const std::function<void()>& call, Duration period) {
    const std::future_status status = stop_future_.wait_until(std::chrono::steady_clock::now() + period);
    call();
    return status;
  }
  virtual std::future_status Wait(const std::function<void()>& call, Duration period) { return WaitOnce(call, period); }

  std::wstring_view name_;

 private:
  std::promise<void> stop_;
  std::shared_future<void> stop_future_;
  std::atomic<bool> stopped_{false};
  std::future<void> task_;
};

class Ticker final : public Sleeper {
 public:
  using Sleeper::Sleeper;
  ~Ticker() override {
    // The thread runs this class's Wait: it must end before the Ticker goes.
    Stop();
    Join();
  }

 protected:
  std::future_status Wait(const std::function<void()>& call, Duration period) override {
    FH_LOG(kDebug, L"%1%: Ticker start!", std::wstring(name_));
    std::future_status status;
    do {
      status = WaitOnce(call, period);
    } while (status == std::future_status::timeout);
    FH_LOG(kDebug, L"%1%: Ticker stopped!", std::wstring(name_));
    return status;
  }
};

}  // namespace farhand
}  // namespace vuri
