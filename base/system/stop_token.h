#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "base/export.h"
#include "base/codecs/exception.h"
#include "base/system/waitable.h"

namespace vuri {

// Reports to a worker that a stop was requested: "Задача была прервана".
VURI_DECLARE_EXCEPTION(ExecutionInterruptedException, Exception);

// A wait on an empty list of waitables.
VURI_DECLARE_EXCEPTION(IncorrectWaitableListException, Exception);

namespace detail {
// Shared stop state: a condition whose readiness is the stop flag and whose
// on-ready callbacks are the stop callbacks.
class StopState;
}  // namespace detail

class StopSource;

// Observes a stop state. A token without a state can never be interrupted.
class VURI_EXPORT StopToken {
 public:
  StopToken() = default;
  explicit StopToken(std::shared_ptr<detail::StopState> state);

  bool CanBeInterrupted() const { return state_ != nullptr; }
  bool InterruptionRequested() const;
  // Throws ExecutionInterruptedException once a stop was requested.
  void InterruptionPoint() const;
  // Adds the stop state to |waiter| and returns its index; only for a token
  // that CanBeInterrupted().
  size_t AddStateToWaiter(Waiter& waiter) const;
  // Waits until |data| is ready or a stop is requested; throws
  // ExecutionInterruptedException when the stop came before or during the
  // wait, also when the data is ready as well.
  void WaitForDataOrInterruptionImpl(Waitable& data) const;
  // The same, giving up after |timeout|: the caller then looks at |data|.
  void WaitForDataOrInterruptionImpl(Waitable& data, const DateTimeDelta& timeout) const;
  // Sleeps for |timeout| unless a stop comes first, which throws.
  void WaitForInterruption(const DateTimeDelta& timeout) const;
  [[noreturn]] static void ThrowIncorrectWaitableList();

 private:
  friend class StopCallback;
  friend class StopSource;
  std::shared_ptr<detail::StopState> state_;
};

// Runs a callable when a stop is requested, from construction to
// destruction. Registered after the stop, it runs at once on the
// constructing thread. Callbacks run on the requesting thread with the
// state's mutex held: they must not create or destroy a StopCallback of the
// same state nor request its stop again.
class VURI_EXPORT StopCallback {
 public:
  // A token or source without a state gives a callback that never runs.
  StopCallback(const StopToken& token, std::function<void()>&& fn);
  StopCallback(const StopSource& source, std::function<void()>&& fn);
  StopCallback(StopCallback&& other) noexcept;
  StopCallback& operator=(StopCallback&& other) noexcept;
  StopCallback(const StopCallback&) = delete;
  StopCallback& operator=(const StopCallback&) = delete;
  ~StopCallback();

 private:
  void Register(std::function<void()>&& fn);
  void Release() noexcept;

  std::shared_ptr<detail::StopState> state_;
  Waitable::CallbackPosition position_{};
};

// Owns a stop state; hands out tokens that observe it.
class VURI_EXPORT StopSource {
 public:
  StopSource();

  // The first call sets the stop flag, runs every stop callback in
  // registration order on this thread and wakes all waiters; later calls do
  // nothing.
  void RequestInterruption();
  bool InterruptionRequested() const;
  StopToken GetToken() const;
  // A new source that is stopped together with |parent| (at once when the
  // parent is stopped already). Stopping it does not stop the parent.
  static StopSource CreateLinkedStopSource(StopToken parent);
  void RegisterLinkedToken(const StopToken& parent);
  // Reserves room for |count| linked registrations.
  void PrepareState(size_t count);

 private:
  friend class StopCallback;
  std::shared_ptr<detail::StopState> state_;
};

}  // namespace vuri
