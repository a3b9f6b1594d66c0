#include "base/system/scoped_thread_pool.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "base/system/thread_name.h"

namespace vuri {

ScopedThreadPool::ScopedThreadPool(std::wstring name,
                                   std::function<void(std::exception_ptr)> exception_callback)
    : name_(std::move(name)),
      thread_count_(std::thread::hardware_concurrency()),
      exception_callback_(std::move(exception_callback)) {}

ScopedThreadPool::~ScopedThreadPool() = default;

void ScopedThreadPool::AddTask(std::function<void()> task) { tasks_.push_back(std::move(task)); }

void ScopedThreadPool::SetThreadCount(size_t count) { thread_count_ = count; }

void ScopedThreadPool::ExecuteTasks() {
  const size_t workers = std::min(tasks_.size(), thread_count_);
  std::vector<std::thread> threads;
  threads.reserve(workers);
  std::exception_ptr start_failure;
  for (size_t i = 0; i < workers; ++i) {
    try {
      threads.emplace_back(&ScopedThreadPool::InfiniteWorkFunction, this);
    } catch (...) {
      start_failure = std::current_exception();
      break;
    }
  }
  for (std::thread& thread : threads) thread.join();
  if (start_failure) std::rethrow_exception(start_failure);
}

void ScopedThreadPool::InfiniteWorkFunction(ScopedThreadPool* pool) {
  SetCurrentThreadName(pool->name_);
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(pool->mutex_);
      if (pool->tasks_.empty()) return;
      task = std::move(pool->tasks_.front());
      pool->tasks_.pop_front();
    }
    try {
      task();
    } catch (...) {
      if (pool->exception_callback_) pool->exception_callback_(std::current_exception());
    }
  }
}

}  // namespace vuri
