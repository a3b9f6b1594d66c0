#include "libs/rtc/dispatcher.h"

#include <condition_variable>
#include <deque>
#include <thread>

namespace rtc::detail {
namespace {

class Dispatcher {
 public:
  Dispatcher() : thread_([this] { Run(); }) { thread_.detach(); }

  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(task));
    }
    cv_.notify_one();
  }

  bool OnThread() const { return std::this_thread::get_id() == id_; }

 private:
  void Run() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      id_ = std::this_thread::get_id();
    }
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return !queue_.empty(); });
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::thread::id id_;
  std::thread thread_;
};

Dispatcher& Instance() {
  // Lives for the whole process: the thread waits for work until exit.
  static Dispatcher* dispatcher = new Dispatcher;
  return *dispatcher;
}

}  // namespace

void Dispatch(std::function<void()> task) { Instance().Post(std::move(task)); }

std::recursive_mutex& CallbackMutex() {
  static std::recursive_mutex* mutex = new std::recursive_mutex;
  return *mutex;
}

bool OnDispatchThread() { return Instance().OnThread(); }

}  // namespace rtc::detail
