#include "base/system/semaphore.h"

#include <limits.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "base/strings/format.h"
#include "base/codecs/throw_helpers.h"

namespace vuri {

namespace {

// The system's text for |error_number|.
std::wstring SysErrorText(int error_number) {
  errno = error_number;
  return GetSysErrorMsg();
}

}  // namespace

// `count` is the semaphore's value: units when positive, minus the number of
// waiters registered for a wake-up when negative. `sleep` holds the wake-ups
// that Post hands to registered waiters.
struct Semaphore::Handle {
  std::atomic<long> count{0};
  sem_t sleep;
};

namespace {

// Takes a unit if one is there, without registering as a waiter.
bool TryTake(std::atomic<long>& count) {
  long value = count.load(std::memory_order_relaxed);
  while (value > 0) {
    if (count.compare_exchange_weak(value, value - 1, std::memory_order_acquire, std::memory_order_relaxed))
      return true;
  }
  return false;
}

}  // namespace

Semaphore::Semaphore(unsigned int initial_count) : handle_(new Handle) {
  handle_->count.store(static_cast<long>(initial_count), std::memory_order_relaxed);
  // The count obeys the system semaphore's limit, as it did when the system
  // semaphore held it.
  const int init = initial_count > SEM_VALUE_MAX ? (errno = EINVAL, -1) : sem_init(&handle_->sleep, 0, 0);
  if (init != 0) {
    const int error = errno;
    handle_.reset();
    detail::ThrowError(-1, 
        Format(L"Не удалось создать семафор. %1%", SysErrorText(error)));
  }
}

Semaphore::Semaphore(Semaphore&& other) noexcept : handle_(std::move(other.handle_)) {}

Semaphore& Semaphore::operator=(Semaphore&& other) noexcept {
  if (this != &other) {
    if (handle_) sem_destroy(&handle_->sleep);
    handle_ = std::move(other.handle_);
  }
  return *this;
}

Semaphore::~Semaphore() {
  if (handle_) sem_destroy(&handle_->sleep);
}

Semaphore::Handle* Semaphore::CheckedHandle() const {
  if (!handle_) detail::ThrowError(-1, L"Semaphore: the object was moved from");
  return handle_.get();
}

void Semaphore::Wait() {
  Handle* handle = CheckedHandle();
  if (handle->count.fetch_sub(1, std::memory_order_acquire) > 0) return;
  // Registered as a waiter: a Post owes this thread one wake-up.
  SleepUntilWoken(handle);
}

void Semaphore::SleepUntilWoken(Handle* handle) {
  while (sem_wait(&handle->sleep) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    detail::ThrowError(-1, Format(L"Ошибка при ожидании разблокировки семафора: %1%",
                                               SysErrorText(error)));
  }
}

bool Semaphore::TimedWait(unsigned int milliseconds) {
  if (milliseconds == kInfinite) {
    Wait();
    return true;
  }
  Handle* handle = CheckedHandle();
  // A unit that is there already is taken without reading any clock.
  if (TryTake(handle->count)) return true;
  if (milliseconds == 0) return false;
  if (handle->count.fetch_sub(1, std::memory_order_acquire) > 0) return true;
  sem_t* sem = &handle->sleep;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point steady_deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    // sem_timedwait measures against the wall clock; the steady deadline
    // decides when the wait is over, so a jump of the wall clock cannot end
    // it early.
    const auto remaining = steady_deadline - Clock::now();
    const auto remaining_ns =
        std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(remaining).count());
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    ts.tv_sec += static_cast<time_t>(remaining_ns / 1000000000);
    ts.tv_nsec += static_cast<long>(remaining_ns % 1000000000);
    if (ts.tv_nsec >= 1000000000) {
      ts.tv_sec += 1;
      ts.tv_nsec -= 1000000000;
    }
    if (sem_timedwait(sem, &ts) == 0) return true;
    const int error = errno;
    if (error == EINTR) continue;
    if (error == ETIMEDOUT) {
      if (Clock::now() < steady_deadline) continue;
      // Leave the waiters, unless a Post has counted this thread's wake-up
      // already: then the wake-up is on its way and the unit is ours.
      long value = handle->count.load(std::memory_order_relaxed);
      while (value < 0) {
        if (handle->count.compare_exchange_weak(value, value + 1, std::memory_order_relaxed)) return false;
      }
      SleepUntilWoken(handle);
      return true;
    }
    detail::ThrowError(-1, Format(L"Ошибка при ожидании разблокировки семафора: %1%",
                                               SysErrorText(error)));
  }
}

void Semaphore::Post() {
  Handle* handle = CheckedHandle();
  if (handle->count.fetch_add(1, std::memory_order_release) >= 0) return;  // nobody waits
  if (sem_post(&handle->sleep) != 0) {
    const int error = errno;
    detail::ThrowError(-1, L"Semaphore: post failed: " + SysErrorText(error));
  }
}

CondSemaphore::Locker::Locker(std::shared_ptr<CondSemaphoreImpl> impl) : impl_(std::move(impl)) {
  boost::unique_lock<boost::mutex> lock(impl_->mutex_);
  while (!impl_->predicate_(static_cast<unsigned long>(impl_->holders_))) {
    impl_->condition_.wait(lock);
  }
  ++impl_->holders_;
}

CondSemaphore::Locker::~Locker() {
  {
    boost::lock_guard<boost::mutex> lock(impl_->mutex_);
    --impl_->holders_;
  }
  impl_->condition_.notify_one();
}

CondSemaphore::CondSemaphore(std::function<bool(unsigned long)> predicate)
    : impl_(std::make_shared<CondSemaphoreImpl>(std::move(predicate))) {}

std::shared_ptr<CondSemaphore::Locker> CondSemaphore::Wait() {
  return std::make_shared<Locker>(impl_);
}

void CondSemaphore::Notify() {
  // Passing through the lock orders this call after any waiter that is
  // between evaluating the predicate and going to sleep, so none misses it.
  { boost::lock_guard<boost::mutex> lock(impl_->mutex_); }
  impl_->condition_.notify_all();
}

}  // namespace vuri
