#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <vector>

#include "base/export.h"
#include "base/system/wait_time.h"

namespace vuri {

// An object that becomes ready at some moment. Threads can block on it (with
// or without a deadline) and it runs on-ready callbacks when it becomes
// ready. Callbacks and the wait callback run on the triggering thread with
// the waitable's mutex held: they must not call operations of the same
// waitable that take that mutex.
class VURI_EXPORT Waitable {
 public:
  using Callbacks = std::list<std::function<void()>>;
  // Identifies one on-ready registration; valid until it is removed.
  using CallbackPosition = Callbacks::iterator;

  Waitable();
  virtual ~Waitable();
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;

  virtual void Wait() = 0;
  // True when ready within |delta| / by |deadline|; a time-out is a false
  // result, never an exception.
  virtual bool WaitFor(const DateTimeDelta& delta) = 0;
  virtual bool WaitUntil(const DateTime& deadline) = 0;
  // Registers |fn| to run at every transition to ready. On an object that is
  // already ready |fn| runs at once as well (an empty |fn| then throws
  // std::bad_function_call and nothing is stored). On an object that is not
  // ready the wait callback runs first.
  virtual CallbackPosition AddOnReadyCallback(std::function<void()> fn);
  virtual void RemoveOnReadyCallback(CallbackPosition position);
  // Replaces the callback that runs when somebody is about to wait on, or
  // subscribe to, the object while it is not ready (empty: none).
  virtual void SetWaitCallback(std::function<void()> fn);
  // Runs the on-ready callbacks in registration order; records no state.
  virtual void SetReady();
  virtual bool IsReady() const = 0;

 protected:
  void OnReadyNoLock();
  void WaitCallbackNoLock();
  CallbackPosition AddOnReadyCallbackNoLock(std::function<void()> fn);
  void RemoveOnReadyCallbackNoLock(CallbackPosition position);

  std::function<void()> wait_callback_;
  Callbacks on_ready_callbacks_;
  mutable std::mutex mutex_;
};

// A waitable that becomes ready once, built on a mutex and a condition
// variable.
class VURI_EXPORT Condition : public Waitable {
 public:
  Condition();
  ~Condition() override;

  void Wait() override;
  bool WaitFor(const DateTimeDelta& delta) override;
  bool WaitUntil(const DateTime& deadline) override;
  // Sets the flag and runs the on-ready callbacks under the mutex (only on
  // the first call), then wakes every waiter. If a callback throws, the flag
  // stays set, the later callbacks do not run and the exception propagates.
  void SetReady() override;
  bool IsReady() const override;

 protected:
  std::atomic<bool> ready_{false};
  std::condition_variable condition_;
};

// A condition that can be made not ready again.
class VURI_EXPORT ResetCondition : public Condition {
 public:
  // Clears the flag without callbacks; the next SetReady runs them again.
  void Reset();
};

// Waits for the first of several waitables. Meant for one wait: the index of
// the first waitable that became ready stays recorded.
class VURI_EXPORT Waiter {
 public:
  Waiter();
  ~Waiter();
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // Adds |waitable| (which must outlive the waiter) and returns its index.
  // An already ready waitable makes the waiter ready before Add returns.
  size_t Add(Waitable& waitable);
  // Records |index| unless one is recorded already; the first one wins.
  void MakeReady(size_t index);
  // The index of the first ready waitable, waiting for one; 0 at once when
  // nothing was added.
  size_t Wait();
  // The index, or an empty result once |delta| passed / |deadline| came.
  std::optional<size_t> WaitFor(const DateTimeDelta& delta);
  std::optional<size_t> WaitUntil(const DateTime& deadline);

  class VURI_EXPORT RegisteredWaiter {
   public:
    RegisteredWaiter(Waitable* waitable, Waitable::CallbackPosition position);
    RegisteredWaiter(RegisteredWaiter&& other) noexcept;
    RegisteredWaiter& operator=(RegisteredWaiter&& other) noexcept;
    ~RegisteredWaiter();

   private:
    void Release();

    Waitable* waitable_;
    Waitable::CallbackPosition position_;
  };

 private:
  static constexpr size_t kNoIndex = static_cast<size_t>(-1);

  std::optional<size_t> RecordedIndex();

  std::vector<RegisteredWaiter> registrations_;
  std::mutex mutex_;
  Condition ready_;
  size_t ready_index_ = kNoIndex;
};

namespace detail {

// With the deadline already reached, the readiness now; otherwise
// waitable.WaitUntil(deadline).
VURI_EXPORT bool WaitNextUntil(Waitable& waitable, const DateTime& deadline);

}  // namespace detail
}  // namespace vuri
