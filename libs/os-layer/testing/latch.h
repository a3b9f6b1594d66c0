// A flag that test threads wait for: opened once, waited for by any number
// of threads (shared through a pointer with threads that may outlive a test).
#pragma once

#include <condition_variable>
#include <mutex>

namespace vuri::os::testing {

class Latch {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }
  bool IsOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

}  // namespace vuri::os::testing
