#pragma once

// The logic thread's closure queue. Any thread appends; the logic thread
// takes the whole batch at once under the queue's mutex and runs it without
// the mutex (see LogicThreadPolicy). Lock order: the application mutex
// before this queue's mutex.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vuri {
namespace farhand {

class SafeQueue {
 public:
  SafeQueue() = default;
  SafeQueue(const SafeQueue&) = delete;
  SafeQueue& operator=(const SafeQueue&) = delete;

  // Appends one closure (which may be move-only), clears the idle flag and
  // wakes the waiting logic thread. Callable from any thread.
  template <class F>
  void Emplace(F&& closure) {
    using Closure = std::decay_t<F>;
    std::function<void()> wrapped;
    if constexpr (std::is_copy_constructible_v<Closure>) {
      wrapped = std::forward<F>(closure);
    } else {
      // std::function needs a copyable target: share the move-only closure.
      auto holder = std::make_shared<Closure>(std::forward<F>(closure));
      wrapped = [holder] { (*holder)(); };
    }
    std::lock_guard<std::mutex> lock(mutex_);
    closures_.push_back(std::move(wrapped));
    // Only a logic thread that saw the idle flag set can be waiting. The
    // notification is made under the mutex, so that a raiser never touches
    // the queue after the logic thread may have taken its last batch and
    // let the run end.
    if (idle_) cv_.notify_one();
    idle_ = false;
  }

  // Makes a callable that, called on any thread with any arguments, queues
  // one call of `generator` with value copies of them; the generator gets
  // the copies as lvalues.
  template <class G>
  auto GenerateEmplacer(G&& generator) {
    return [this, generator = std::forward<G>(generator)](auto&&... args) {
      Emplace([generator, stored = std::make_tuple(std::forward<decltype(args)>(args)...)]() mutable {
        std::apply([&generator](auto&... values) { generator(values...); }, stored);
      });
    };
  }

  // Logic-thread side. Takes every queued closure into `batch` (which must
  // be empty; its storage is handed to the queue for reuse) and sets the
  // idle flag.
  void TakeAll(std::vector<std::function<void()>>& batch) {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(closures_);
    idle_ = true;
  }
  std::vector<std::function<void()>> TakeAll() {
    std::vector<std::function<void()>> batch;
    TakeAll(batch);
    return batch;
  }

  // Waits while the idle flag is set and `stop` is false.
  template <class Pred>
  void WaitWhileIdle(Pred stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return !idle_ || stop(); });
  }

  // Waits while the idle flag is set, until `deadline` at the latest.
  void WaitWhileIdleUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_until(lock, deadline, [&] { return !idle_; });
  }

  // Runs `change` under the queue's mutex, then wakes every waiter; for a
  // stop request that the waiter's predicate reads.
  template <class F>
  void WakeAll(F change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change();
    cv_.notify_all();
  }

  std::size_t Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closures_.size();
  }

 private:
  std::vector<std::function<void()>> closures_;
  mutable std::mutex mutex_;
  bool idle_ = true;
  std::condition_variable cv_;
};

}  // namespace farhand
}  // namespace vuri
