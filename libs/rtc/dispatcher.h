// The thread on which the library runs every user callback, one at a time in
// the order the events happened, and the guard that keeps a destroyed object's
// callbacks from running.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace rtc::detail {

// Queues `task` for the process-wide callback thread. Never blocks on a
// running callback. Callable from any thread.
void Dispatch(std::function<void()> task);

// True on the callback thread.
bool OnDispatchThread();

// The lock under which every user callback runs. One lock for all objects:
// callbacks run one at a time on the callback thread anyway, and a single lock
// cannot be taken in two orders.
std::recursive_mutex& CallbackMutex();

// Shared by an object and the callbacks queued for it. The object's user
// callbacks run only under the callback lock and only while `alive`; the
// object's destructor takes the lock and clears `alive`, so that once it
// returns no callback of the object runs, and a callback already running on
// another thread has finished. The lock is recursive so that an object can be
// destroyed, or its callbacks replaced, from inside one of its callbacks.
// Never destroy an object while holding a lock that callbacks take.
struct CallbackGuard {
  std::recursive_mutex& mutex = CallbackMutex();
  bool alive = true;

  void Kill() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    alive = false;
  }
};

// Calls a copy of `fn` with `args` under the guard, if the guard is alive and
// `fn` is set. Returns false when nothing was called.
template <typename Fn, typename... Args>
bool InvokeGuarded(CallbackGuard& guard, const Fn& fn, Args&&... args) {
  std::lock_guard<std::recursive_mutex> lock(guard.mutex);
  if (!guard.alive || !fn) return false;
  Fn copy = fn;  // the callback may replace itself or destroy its owner
  copy(std::forward<Args>(args)...);
  return true;
}

}  // namespace rtc::detail
