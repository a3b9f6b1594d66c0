#pragma once

#include <semaphore.h>

#include <functional>
#include <memory>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include "base/export.h"

namespace vuri {

// Counting semaphore for the threads of one process. The count lives in an
// atomic word, negative while threads wait; a POSIX unnamed semaphore only
// puts waiters to sleep and wakes them. Post wakes a thread only when one
// waits and no other Post has woken it already, so a stream of posts to a
// busy consumer costs no system call. Movable, not copyable; a moved-from
// semaphore holds nothing.
class VURI_EXPORT Semaphore {
 public:
  // Value of TimedWait that means "without limit".
  static constexpr unsigned int kInfinite = 0xFFFFFFFFu;

  // Creates the semaphore with |initial_count| units. Throws
  // "Не удалось создать семафор. %1%" with the system's error text.
  explicit Semaphore(unsigned int initial_count);
  Semaphore(Semaphore&& other) noexcept;
  Semaphore& operator=(Semaphore&& other) noexcept;
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;
  ~Semaphore();

  // Takes one unit, waiting as long as it takes. Throws
  // "Ошибка при ожидании разблокировки семафора: %1%" when the wait fails.
  void Wait();
  // Takes one unit if one comes within |milliseconds| (kInfinite: no limit);
  // false on time-out.
  bool TimedWait(unsigned int milliseconds);
  // Adds one unit, waking one waiter.
  void Post();

 private:
  struct Handle;
  Handle* CheckedHandle() const;
  // Sleeps until a Post hands this registered waiter its wake-up.
  static void SleepUntilWoken(Handle* handle);

  std::unique_ptr<Handle> handle_;
};

// Admits a thread when a predicate accepts the number of threads currently
// admitted. Wait() returns a holder; destroying the last reference to it
// ends that admission and wakes one waiter. Copies share one semaphore.
class VURI_EXPORT CondSemaphore {
 public:
  class CondSemaphoreImpl;

  // One admission; it may be released on any thread.
  class VURI_EXPORT Locker {
   public:
    explicit Locker(std::shared_ptr<CondSemaphoreImpl> impl);
    ~Locker();
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

   private:
    std::shared_ptr<CondSemaphoreImpl> impl_;
  };

  // |predicate| is called with the current holder count, under the
  // semaphore's lock; true admits one more holder.
  explicit CondSemaphore(std::function<bool(unsigned long)> predicate);

  // Blocks until the predicate admits the caller. An interruption point of a
  // Boost thread. An empty predicate throws std::bad_function_call.
  std::shared_ptr<Locker> Wait();
  // Makes every waiter evaluate the predicate again.
  void Notify();

 private:
  std::shared_ptr<CondSemaphoreImpl> impl_;
};

class CondSemaphore::CondSemaphoreImpl {
 public:
  explicit CondSemaphoreImpl(std::function<bool(unsigned long)> predicate)
      : predicate_(std::move(predicate)) {}

 private:
  friend class CondSemaphore;
  friend class CondSemaphore::Locker;

  std::function<bool(unsigned long)> predicate_;
  boost::condition_variable condition_;
  boost::mutex mutex_;
  size_t holders_ = 0;
};

}  // namespace vuri
