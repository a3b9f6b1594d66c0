#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include <boost/thread/mutex.hpp>

#include "base/export.h"
#include "base/system/semaphore.h"

namespace vuri {

// One unit of work of a task pool.
class VURI_EXPORT Task {
 public:
  virtual ~Task();
  virtual void Execute() = 0;
};

// A task made from a callable; an empty callable executes as a no-op.
class VURI_EXPORT FunctionObjectTask : public Task {
 public:
  explicit FunctionObjectTask(std::function<void()> fn);
  void Execute() override;

 private:
  std::function<void()> fn_;
};

// FIFO of tasks with a semaphore that counts them: each AddTask is paired
// with one successful TimedWait. Any number of producers and workers may use
// it. The policy does not own the tasks it holds.
class VURI_EXPORT TaskQueuePolicy {
 public:
  // The tasks under their own lock, without the count.
  class VURI_EXPORT Queue {
   public:
    // Appends |task| and returns the new length.
    size_t AddTask(Task* task);
    // The oldest task, or null when the queue is empty; never waits.
    Task* GetTask();
    size_t TasksCount();

   private:
    std::deque<Task*> tasks_;
    boost::mutex mutex_;
  };

  // Throws "Не удалось создать семафор. %1%" when the count cannot be made.
  TaskQueuePolicy();
  virtual ~TaskQueuePolicy();

  // Appends |task|, then counts it; returns the queue length after the append.
  size_t AddTask(Task* task);
  Task* GetTask();
  size_t TasksCount();
  // True when a queued task was counted off within |milliseconds|
  // (Semaphore::kInfinite: no limit).
  bool TimedWait(unsigned int milliseconds);
  void OnTaskExecuted(Task* task);

 private:
  Semaphore semaphore_;
  Queue queue_;
};

}  // namespace vuri
