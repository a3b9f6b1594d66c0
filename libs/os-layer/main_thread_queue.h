// Tasks for the main (window) thread.
//
// Any thread posts; the main thread runs the tasks in the order they were
// posted when its loop drains the queue once per turn. Each Post calls the
// wake function (for the window loop: glfwPostEmptyEvent) so that a loop
// waiting for events comes round. The queue's lock is never held while a task
// or the wake function runs, so tasks may post further tasks (they run at the
// next drain) and the drain may run outside any lock of the caller.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace vuri::os {

class MainThreadQueue {
 public:
  using Task = std::function<void()>;

  // `wake` may be empty; it is called on the posting thread.
  explicit MainThreadQueue(std::function<void()> wake = {});
  // Tasks still queued are destroyed without running.
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Queues `task`; false (and the task is destroyed at once) after Close.
  bool Post(Task task);
  // Main thread: runs the tasks queued before the call, oldest first, and
  // returns their number. A task that throws is counted; its exception
  // propagates after the tasks queued behind it were put back in front.
  std::size_t Drain();
  // Refuses further posts. Tasks already queued still run at the next Drain.
  void Close();

 private:
  std::function<void()> wake_;
  std::mutex mutex_;
  std::deque<Task> tasks_;
  bool closed_ = false;
};

}  // namespace vuri::os
