#pragma once

// Scope actions: a guard that holds one parameterless callable and decides
// when it is destroyed whether to call it.
//
//   auto cleanup = vuri::CreateScopeExitAction([&] { ::close(fd); });  // always
//   auto undo = vuri::CreateRollback([&] { RemovePartialFile(); });     // only on
//                                                                       // an exception
//
// Commit() runs the action at once and disarms the guard; Release() disarms
// it without running. An action run from the destructor must not throw (the
// destructor is non-throwing, so that would end the process).

#include <exception>
#include <functional>
#include <utility>

#include "base/export.h"

namespace vuri {

// Runs the action on every exit from the scope.
class VURI_EXPORT ExecuteAlwaysPolicy {
 public:
  bool DoExecute() const noexcept { return true; }
};

// Runs the action only when the number of uncaught exceptions differs from
// the number when the policy was made, that is when the scope is being left
// by an exception.
class VURI_EXPORT ExecuteOnExceptionPolicy {
 public:
  ExecuteOnExceptionPolicy() noexcept : uncaught_(std::uncaught_exceptions()) {}
  bool DoExecute() const noexcept { return std::uncaught_exceptions() != uncaught_; }

 private:
  int uncaught_;
};

template <class Policy>
class VURI_EXPORT RAIIAction {
 public:
  // A disarmed guard.
  RAIIAction();
  explicit RAIIAction(const std::function<void()>& action);
  explicit RAIIAction(std::function<void()>&& action);
  // The new guard records its own policy state now and takes the source's
  // action over; the source is left disarmed.
  RAIIAction(RAIIAction&& other);
  // Exchanges the two guards' actions; policies stay as they are.
  RAIIAction& operator=(RAIIAction&& other);
  RAIIAction(const RAIIAction&) = delete;
  RAIIAction& operator=(const RAIIAction&) = delete;
  ~RAIIAction();

  // Calls the held action now, whatever the policy, then disarms. When the
  // action throws, the exception leaves and the guard stays armed.
  void Commit();
  // Disarms without calling.
  void Release();

 private:
  std::function<void()> action_;
  Policy policy_;
};

extern template class RAIIAction<ExecuteAlwaysPolicy>;
extern template class RAIIAction<ExecuteOnExceptionPolicy>;

VURI_EXPORT RAIIAction<ExecuteAlwaysPolicy> CreateScopeExitAction(const std::function<void()>& action);
VURI_EXPORT RAIIAction<ExecuteAlwaysPolicy> CreateScopeExitAction(std::function<void()>&& action);
VURI_EXPORT RAIIAction<ExecuteOnExceptionPolicy> CreateRollback(const std::function<void()>& action);
VURI_EXPORT RAIIAction<ExecuteOnExceptionPolicy> CreateRollback(std::function<void()>&& action);

}  // namespace vuri
