#pragma once

// The hand-over queue between the logic thread and a transfer worker, or
// between two workers: first in, first out; Pop blocks while the queue is
// empty and not stopped; once stopped, Pop returns nothing even when items
// remain. A queue made with a capacity also makes Push wait while it holds
// that many items (false when it was stopped instead). Stop wakes every
// waiter. Items are moved in and out.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

namespace vuri {
namespace farhand {
namespace files {

template <class T>
class BlockingQueue {
 public:
  BlockingQueue() = default;
  explicit BlockingQueue(std::size_t capacity) : mCapacity(capacity) {}

  bool Push(T item) {
    {
      std::unique_lock<std::mutex> lock(mMutex);
      mNotFull.wait(lock, [this] { return mStopped || mItems.size() < mCapacity; });
      if (mStopped) return false;
      mItems.push_back(std::move(item));
    }
    mNotEmpty.notify_one();
    return true;
  }

  std::optional<T> Pop() {
    std::optional<T> item;
    {
      std::unique_lock<std::mutex> lock(mMutex);
      mNotEmpty.wait(lock, [this] { return mStopped || !mItems.empty(); });
      if (mStopped) return std::nullopt;
      item.emplace(std::move(mItems.front()));
      mItems.pop_front();
    }
    mNotFull.notify_one();
    return item;
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mStopped = true;
    }
    mNotEmpty.notify_all();
    mNotFull.notify_all();
  }

 private:
  const std::size_t mCapacity = std::numeric_limits<std::size_t>::max();
  std::mutex mMutex;
  std::condition_variable mNotEmpty;
  std::condition_variable mNotFull;
  std::deque<T> mItems;
  bool mStopped = false;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
