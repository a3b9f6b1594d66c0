// SignalEvent: an auto-reset event that carries one boolean from the thread
// that sets it to one waiting thread. A Set that comes before any wait is
// kept, value included, until a wait consumes it; two Sets before one wait
// are consumed together (the later value wins). The owner destroys the event
// only after every waiter has returned.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class SignalEvent {
 public:
  SignalEvent() = default;
  // Releases one waiter, which then returns false.
  ~SignalEvent();
  SignalEvent(const SignalEvent&) = delete;
  SignalEvent& operator=(const SignalEvent&) = delete;

  // Stores `value`, marks the event signalled and wakes one waiter.
  void Set(bool value);
  // Waits until the event is signalled, consumes the mark and returns the
  // value of the Set that signalled it.
  bool Wait();
  // Waits at most `milliseconds` (0 or less: not at all); returns true and
  // consumes the mark when the event was signalled, else false.
  bool WaitFor(std::int32_t milliseconds);

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  std::atomic<bool> signalled_{false};
  std::atomic<bool> value_{false};
};
