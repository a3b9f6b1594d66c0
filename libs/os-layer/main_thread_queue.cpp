#include "libs/os-layer/main_thread_queue.h"

#include <utility>

namespace vuri::os {

MainThreadQueue::MainThreadQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

MainThreadQueue::~MainThreadQueue() = default;

bool MainThreadQueue::Post(Task task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
  }
  if (wake_) wake_();
  return true;
}

std::size_t MainThreadQueue::Drain() {
  std::deque<Task> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(tasks_);
  }
  std::size_t ran = 0;
  while (!batch.empty()) {
    Task task = std::move(batch.front());
    batch.pop_front();
    ++ran;
    try {
      if (task) task();
    } catch (...) {
      // What was taken but not run goes back in front of what was posted
      // meanwhile, so the order survives the failure.
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = batch.rbegin(); it != batch.rend(); ++it) tasks_.push_front(std::move(*it));
      throw;
    }
  }
  return ran;
}

void MainThreadQueue::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
}

}  // namespace vuri::os
