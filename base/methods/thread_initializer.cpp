#include "base/methods/thread_initializer.h"

#include <algorithm>
#include <utility>

namespace vuri {

ThreadInitializer& ThreadInitializer::Instance() {
  static ThreadInitializer instance;
  return instance;
}

void ThreadInitializer::AddFunc(const ActionFactory& init, const ActionFactory& deinit) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (init) {
    inits_.push_back(&init);
  }
  if (deinit) {
    deinits_.push_back(&deinit);
  }
}

void ThreadInitializer::RemoveFunc(const ActionFactory* init, const ActionFactory* deinit) {
  std::lock_guard<std::mutex> lock(mutex_);
  inits_.erase(std::remove(inits_.begin(), inits_.end(), init), inits_.end());
  deinits_.erase(std::remove(deinits_.begin(), deinits_.end(), deinit), deinits_.end());
}

std::vector<ThreadInitializer::Action> ThreadInitializer::Produce(
    std::vector<const ActionFactory*> factories) {
  std::vector<Action> actions;
  actions.reserve(factories.size());
  for (const ActionFactory* factory : factories) {
    Action action = (*factory)();
    if (action) {
      actions.push_back(std::move(action));
    }
  }
  return actions;
}

std::vector<ThreadInitializer::Action> ThreadInitializer::Callbacks() const {
  std::vector<const ActionFactory*> factories;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    factories = inits_;
  }
  // The factories run without the lock, so that they may use the registry.
  return Produce(std::move(factories));
}

std::vector<ThreadInitializer::Action> ThreadInitializer::DeinitCallbacks() const {
  std::vector<const ActionFactory*> factories;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    factories = deinits_;
  }
  return Produce(std::move(factories));
}

ThreadInitializer::Registrator::Registrator(ActionFactory init, ActionFactory deinit)
    : init_(std::move(init)), deinit_(std::move(deinit)) {
  ThreadInitializer::Instance().AddFunc(init_, deinit_);
}

ThreadInitializer::Registrator::~Registrator() {
  // The registry was created before this object and so outlives it; without
  // this the registry would keep the addresses of destroyed factories.
  ThreadInitializer::Instance().RemoveFunc(&init_, &deinit_);
}

}  // namespace vuri
