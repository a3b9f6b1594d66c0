#include "base/system/task_queue.h"

namespace vuri {

namespace {

// About ten microseconds of looking before a worker sleeps.
constexpr int kSpinsBeforeSleep = 200;

void PauseForSpin() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

Task::~Task() = default;

FunctionObjectTask::FunctionObjectTask(std::function<void()> fn) : fn_(std::move(fn)) {}

void FunctionObjectTask::Execute() {
  if (fn_) fn_();
}

size_t TaskQueuePolicy::Queue::AddTask(Task* task) {
  boost::lock_guard<boost::mutex> lock(mutex_);
  tasks_.push_back(task);
  return tasks_.size();
}

Task* TaskQueuePolicy::Queue::GetTask() {
  boost::lock_guard<boost::mutex> lock(mutex_);
  if (tasks_.empty()) return nullptr;
  Task* task = tasks_.front();
  tasks_.pop_front();
  return task;
}

size_t TaskQueuePolicy::Queue::TasksCount() {
  boost::lock_guard<boost::mutex> lock(mutex_);
  return tasks_.size();
}

TaskQueuePolicy::TaskQueuePolicy() : semaphore_(0) {}
TaskQueuePolicy::~TaskQueuePolicy() = default;

size_t TaskQueuePolicy::AddTask(Task* task) {
  const size_t count = queue_.AddTask(task);
  semaphore_.Post();
  return count;
}

Task* TaskQueuePolicy::GetTask() { return queue_.GetTask(); }

size_t TaskQueuePolicy::TasksCount() { return queue_.TasksCount(); }

bool TaskQueuePolicy::TimedWait(unsigned int milliseconds) {
  // A worker that finds no task looks again for a short while before it
  // sleeps: while tasks keep coming, a sleeping worker would cost each
  // AddTask a wake-up, which takes far longer than a small task.
  // A call that must not wait takes one look only.
  for (int spin = 0; milliseconds != 0 && spin < kSpinsBeforeSleep; ++spin) {
    if (semaphore_.TimedWait(0)) return true;
    PauseForSpin();
  }
  return semaphore_.TimedWait(milliseconds);
}

void TaskQueuePolicy::OnTaskExecuted(Task*) {}

}  // namespace vuri
