#include "base/strings/scope_action.h"

namespace vuri {

template <class Policy>
RAIIAction<Policy>::RAIIAction() = default;

template <class Policy>
RAIIAction<Policy>::RAIIAction(const std::function<void()>& action) : action_(action) {}

template <class Policy>
RAIIAction<Policy>::RAIIAction(std::function<void()>&& action) {
  action_.swap(action);
}

template <class Policy>
RAIIAction<Policy>::RAIIAction(RAIIAction&& other) {
  action_.swap(other.action_);
}

template <class Policy>
RAIIAction<Policy>& RAIIAction<Policy>::operator=(RAIIAction&& other) {
  if (&other != this) action_.swap(other.action_);
  return *this;
}

template <class Policy>
RAIIAction<Policy>::~RAIIAction() {
  if (policy_.DoExecute() && action_) {
    action_();
    action_ = nullptr;
  }
}

template <class Policy>
void RAIIAction<Policy>::Commit() {
  if (!action_) return;
  action_();
  action_ = nullptr;
}

template <class Policy>
void RAIIAction<Policy>::Release() {
  action_ = nullptr;
}

template class RAIIAction<ExecuteAlwaysPolicy>;
template class RAIIAction<ExecuteOnExceptionPolicy>;

RAIIAction<ExecuteAlwaysPolicy> CreateScopeExitAction(const std::function<void()>& action) {
  return RAIIAction<ExecuteAlwaysPolicy>(action);
}
RAIIAction<ExecuteAlwaysPolicy> CreateScopeExitAction(std::function<void()>&& action) {
  return RAIIAction<ExecuteAlwaysPolicy>(std::move(action));
}
RAIIAction<ExecuteOnExceptionPolicy> CreateRollback(const std::function<void()>& action) {
  return RAIIAction<ExecuteOnExceptionPolicy>(action);
}
RAIIAction<ExecuteOnExceptionPolicy> CreateRollback(std::function<void()>&& action) {
  return RAIIAction<ExecuteOnExceptionPolicy>(std::move(action));
}

}  // namespace vuri
