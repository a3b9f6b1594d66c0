#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

#include "base/export.h"

namespace vuri {

// Runs a batch of independent tasks in parallel inside one call. The owner's
// thread queues tasks, then ExecuteTasks starts up to the thread count of
// named workers that drain the queue, and returns when all of them have
// finished; no thread outlives the call. Exceptions of tasks go to the
// exception callback (on the worker thread, possibly on several at once)
// and do not stop the batch.
class VURI_EXPORT ScopedThreadPool {
 public:
  ScopedThreadPool(std::wstring name, std::function<void(std::exception_ptr)> exception_callback);
  ScopedThreadPool(const ScopedThreadPool&) = delete;
  ScopedThreadPool& operator=(const ScopedThreadPool&) = delete;
  ~ScopedThreadPool();

  // Queues |task|; only between runs.
  void AddTask(std::function<void()> task);
  // The maximum number of workers (initially the hardware concurrency); only
  // between runs.
  void SetThreadCount(size_t count);
  // Starts min(queued tasks, thread count) workers and joins them. With no
  // task or a thread count of 0 it returns at once, leaving the queue as it
  // is. When a worker cannot be started, the workers already running finish
  // the batch and the system error is thrown afterwards.
  void ExecuteTasks();

  // The worker loop: takes tasks in queue order until the queue is empty.
  static void InfiniteWorkFunction(ScopedThreadPool* pool);

 private:
  std::deque<std::function<void()>> tasks_;
  std::wstring name_;
  size_t thread_count_;
  std::mutex mutex_;
  std::function<void(std::exception_ptr)> exception_callback_;
};

}  // namespace vuri
