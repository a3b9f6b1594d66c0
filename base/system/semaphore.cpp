#include "base/system/semaphore.h"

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

struct Semaphore::Handle {
  sem_t sem;
};

Semaphore::Semaphore(unsigned int initial_count) : handle_(new Handle) {
  if (sem_init(&handle_->sem, 0, initial_count) != 0) {
    const int error = errno;
    handle_.reset();
    detail::ThrowError(-1, 
        Format(L"Не удалось создать семафор. %1%", SysErrorText(error)));
  }
}

Semaphore::Semaphore(Semaphore&& other) noexcept : handle_(std::move(other.handle_)) {}

Semaphore& Semaphore::operator=(Semaphore&& other) noexcept {
  if (this != &other) {
    if (handle_) sem_destroy(&handle_->sem);
    handle_ = std::move(other.handle_);
  }
  return *this;
}

Semaphore::~Semaphore() {
  if (handle_) sem_destroy(&handle_->sem);
}

sem_t* Semaphore::CheckedHandle() const {
  if (!handle_) detail::ThrowError(-1, L"Semaphore: the object was moved from");
  return &handle_->sem;
}

void Semaphore::Wait() {
  sem_t* sem = CheckedHandle();
  while (sem_wait(sem) != 0) {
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
  sem_t* sem = CheckedHandle();
  // A unit that is there already is taken without reading any clock.
  if (sem_trywait(sem) == 0) return true;
  if (milliseconds == 0) return false;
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
      if (Clock::now() >= steady_deadline) return false;
      continue;
    }
    detail::ThrowError(-1, Format(L"Ошибка при ожидании разблокировки семафора: %1%",
                                               SysErrorText(error)));
  }
}

void Semaphore::Post() {
  sem_t* sem = CheckedHandle();
  if (sem_post(sem) != 0) {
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
