#pragma once

// A bound on something that a stage waits for. Start() arms it for its
// time-out; when Stop() has not come by then, its expiry call runs on the
// logic thread (from a closure of the logic queue). The timer behind it is a
// Sleeper made by a TimerFactory, so that a test can fire it at will; the
// Sleeper's call after a Stop (a stopped Sleeper calls at once) or after a
// newer Start finds another arming and does nothing.
//
// Threads: the logic thread, except the timer's call (it only queues).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/gui/sleeper.h"

namespace vuri {
namespace farhand {
namespace Stage {

// Makes a named Sleeper; empty for a plain one. `name` has static lifetime.
using TimerFactory = std::function<std::unique_ptr<Sleeper>(std::wstring_view name)>;

// "30 s" for whole seconds, "250 ms" otherwise: how a log line names a
// time-out.
std::wstring TimeoutText(std::chrono::steady_clock::duration timeout);

class Deadline {
 public:
  // `name` (static lifetime) names the timer in log lines; `expired` runs on
  // the logic thread when an arming was neither stopped nor renewed in time.
  Deadline(AppContext& context, std::wstring_view name, std::chrono::steady_clock::duration timeout,
           std::function<void()> expired, TimerFactory makeTimer = {});
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  // Arms the bound anew (an earlier arming is dropped).
  void Start();
  // Drops the arming; harmless when there is none.
  void Stop();
  bool Armed() const { return mArming != 0; }
  std::chrono::steady_clock::duration Timeout() const { return mTimeout; }

 private:
  AppContext& context_;
  EventSubscriptionList subscriptions_;
  std::wstring_view mName;
  std::chrono::steady_clock::duration mTimeout;
  std::function<void()> mExpired;
  TimerFactory mMakeTimer;
  // The current arming, 0 for none.
  std::uint64_t mArming = 0;
  std::unique_ptr<Sleeper> mTimer;
};

}  // namespace Stage
}  // namespace farhand
}  // namespace vuri
