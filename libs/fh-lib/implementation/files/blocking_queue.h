#pragma once

// The hand-over queue between the logic thread and one transfer worker:
// first in, first out; Pop blocks while the queue is empty and not stopped;
// once stopped, Pop returns nothing even when items remain. Push and Stop
// wake one waiter. Items are moved in and out.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace vuri {
namespace farhand {
namespace files {

template <class T>
class BlockingQueue {
 public:
  void Push(T item) {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mItems.push_back(std::move(item));
    }
    mCondition.notify_one();
  }

  std::optional<T> Pop() {
    std::unique_lock<std::mutex> lock(mMutex);
    mCondition.wait(lock, [this] { return mStopped || !mItems.empty(); });
    if (mStopped) return std::nullopt;
    T item = std::move(mItems.front());
    mItems.pop_front();
    return item;
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mStopped = true;
    }
    mCondition.notify_one();
  }

 private:
  std::mutex mMutex;
  std::condition_variable mCondition;
  std::deque<T> mItems;
  bool mStopped = false;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
