#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "base/export.h"
#include "base/codecs/exception.h"
#include "base/system/waitable.h"

namespace vuri {

// Misuse of a future or a promise. Codes: 0 no state, 1 result set twice,
// 2 promise destroyed without a result, 3 future taken twice.
VURI_DECLARE_EXCEPTION(FutureError, Exception);

// Shared state of a future and its promise: holds a result exactly when its
// waitable is ready. A typed state adds the value and stores it the way
// SetException stores an exception.
class VURI_EXPORT FutureStateBase {
 public:
  explicit FutureStateBase(std::unique_ptr<Waitable> waitable);
  virtual ~FutureStateBase();
  FutureStateBase(const FutureStateBase&) = delete;
  FutureStateBase& operator=(const FutureStateBase&) = delete;

  // Throws FutureError 1 when a result is set already.
  void AssertNotReady();
  // Stores |exception| as the result and makes the state ready.
  void SetException(std::exception_ptr exception);
  void MakeReady();
  std::exception_ptr GetException() const;
  Waitable& GetWaitable() const { return *waitable_; }
  // Serialises the setting of a result.
  std::mutex& Mutex() { return mutex_; }

 private:
  friend class PromiseBase;
  // Stores |exception| and makes the state ready; the caller holds Mutex().
  void SetExceptionNoLock(std::exception_ptr exception);

  std::mutex mutex_;
  std::unique_ptr<Waitable> waitable_;
  std::exception_ptr exception_;
};

// The consumer side. Without a state (default, moved from, or released by
// WaitForValue(true)) every operation throws FutureError 0.
class VURI_EXPORT FutureBase {
 public:
  FutureBase() = default;
  explicit FutureBase(std::shared_ptr<FutureStateBase> state) : state_(std::move(state)) {}

  bool IsValid() const { return state_ != nullptr; }
  void AssertIsValid() const;
  void Wait() const;
  bool WaitFor(const DateTimeDelta& delta) const;
  bool WaitUntil(const DateTime& deadline) const;
  Waitable& GetWaitable();
  const Waitable& GetWaitable() const;
  // Waits for the result. With |release| the future gives up its state (and
  // is invalid afterwards, also when it throws). A stored exception is
  // rethrown; otherwise the state is returned for the typed layer to read.
  std::shared_ptr<FutureStateBase> WaitForValue(bool release);

 protected:
  std::shared_ptr<FutureStateBase> state_;
};

// The producer side. Destroying a promise that set no result stores
// FutureError 2 as the result.
class VURI_EXPORT PromiseBase {
 public:
  explicit PromiseBase(const std::shared_ptr<FutureStateBase>& state);
  PromiseBase(PromiseBase&& other) noexcept;
  PromiseBase& operator=(PromiseBase&& other) noexcept;
  PromiseBase(const PromiseBase&) = delete;
  PromiseBase& operator=(const PromiseBase&) = delete;
  ~PromiseBase();

  void Swap(PromiseBase& other) noexcept;
  // Throws FutureError 0 without a state.
  void AssertStatePresent() const;
  // True when the future was handed out and every consumer handle is gone.
  bool IsAbandoned() const;
  void SetException(std::exception_ptr exception);
  // |fn| runs whenever a consumer starts a wait on, or subscribes to, the
  // missing result; it must tolerate repeated calls.
  void SetWaitCallback(std::function<void()> fn);
  // Marks the future as handed out; throws FutureError 3 the second time.
  void AssertAndMarkRetrieved();

 protected:
  std::shared_ptr<FutureStateBase> state_;

 private:
  static void Abandon(std::shared_ptr<FutureStateBase>& state) noexcept;

  std::atomic<bool> future_retrieved_{false};
};

// Typed layer over the untyped core.

template <typename T>
class FutureState : public FutureStateBase {
 public:
  FutureState() : FutureStateBase(std::make_unique<Condition>()) {}

  void SetValue(T value) {
    std::lock_guard<std::mutex> lock(Mutex());
    AssertNotReady();
    value_ = std::make_unique<T>(std::move(value));
    MakeReady();
  }
  T& Value() { return *value_; }

 private:
  std::unique_ptr<T> value_;
};

template <typename T>
class Future : public FutureBase {
 public:
  Future() = default;
  explicit Future(std::shared_ptr<FutureState<T>> state) : FutureBase(std::move(state)) {}

  // Single read: the future is invalid afterwards.
  T Get() {
    auto state = WaitForValue(true);
    return std::move(static_cast<FutureState<T>&>(*state).Value());
  }
  // Repeatable read.
  const T& Peek() {
    auto state = WaitForValue(false);
    return static_cast<FutureState<T>&>(*state).Value();
  }
};

template <typename T>
class Promise : public PromiseBase {
 public:
  Promise() : PromiseBase(std::make_shared<FutureState<T>>()) {}

  Future<T> GetFuture() {
    AssertStatePresent();
    AssertAndMarkRetrieved();
    return Future<T>(std::static_pointer_cast<FutureState<T>>(state_));
  }
  void SetValue(T value) {
    AssertStatePresent();
    static_cast<FutureState<T>&>(*state_).SetValue(std::move(value));
  }
};

}  // namespace vuri
