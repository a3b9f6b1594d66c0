#include "app/far-hand-client/implementation/app/main_dispatch_queue.h"

#include <mutex>

namespace vuri {
namespace farhand {
namespace {

std::mutex& WakeMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void()>& Wake() {
  static std::function<void()> wake;
  return wake;
}

}  // namespace

os::MainThreadQueue& MainDispatchQueue() {
  static os::MainThreadQueue queue([] {
    std::function<void()> wake;
    {
      std::lock_guard<std::mutex> lock(WakeMutex());
      wake = Wake();
    }
    if (wake) wake();
  });
  return queue;
}

void SetMainDispatchWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(WakeMutex());
  Wake() = std::move(wake);
}

}  // namespace farhand
}  // namespace vuri
