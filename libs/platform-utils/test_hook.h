// A process-wide function that tests put in place of a system call (the
// effective user id, a restart request, a failing creation). Production code
// reads it on every use, from any thread, while a test may replace it from
// another: setting and reading are both safe at any time.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace platform_utils {

template <class Signature>
class TestHook {
 public:
  using Function = std::function<Signature>;

  // Replaces the function; an empty one clears the hook. A call already
  // running keeps the function it started with until it returns.
  void Set(Function function) {
    std::shared_ptr<const Function> next;
    if (function) next = std::make_shared<const Function>(std::move(function));
    std::lock_guard<std::mutex> lock(mutex_);
    current_.swap(next);
  }  // the replaced function is destroyed here, outside the lock

  // The function in place, or null; it stays alive while the caller holds it.
  std::shared_ptr<const Function> Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const Function> current_;
};

}  // namespace platform_utils
