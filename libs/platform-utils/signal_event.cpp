#include "libs/platform-utils/signal_event.h"

#include <chrono>

SignalEvent::~SignalEvent() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    value_ = false;
    signalled_ = true;
  }
  condition_.notify_one();
}

void SignalEvent::Set(bool value) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    value_ = value;
    signalled_ = true;
  }
  condition_.notify_one();
}

bool SignalEvent::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  condition_.wait(lock, [this] { return signalled_.load(); });
  signalled_ = false;
  return value_.load();
}

bool SignalEvent::WaitFor(std::int32_t milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> lock(mutex_);
  condition_.wait_until(lock, deadline, [this] { return signalled_.load(); });
  return signalled_.exchange(false);
}
