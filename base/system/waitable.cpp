#include "base/system/waitable.h"

#include "base/system/yield_processor.h"

namespace vuri {

// ---- Waitable ----

Waitable::Waitable() = default;
Waitable::~Waitable() = default;

Waitable::CallbackPosition Waitable::AddOnReadyCallback(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (IsReady()) fn();
  return AddOnReadyCallbackNoLock(std::move(fn));
}

void Waitable::RemoveOnReadyCallback(CallbackPosition position) {
  std::lock_guard<std::mutex> lock(mutex_);
  RemoveOnReadyCallbackNoLock(position);
}

void Waitable::SetWaitCallback(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  wait_callback_ = std::move(fn);
}

void Waitable::SetReady() {
  std::lock_guard<std::mutex> lock(mutex_);
  OnReadyNoLock();
}

void Waitable::OnReadyNoLock() {
  for (auto& callback : on_ready_callbacks_) callback();
}

void Waitable::WaitCallbackNoLock() {
  if (!IsReady() && wait_callback_) wait_callback_();
}

Waitable::CallbackPosition Waitable::AddOnReadyCallbackNoLock(std::function<void()> fn) {
  WaitCallbackNoLock();
  return on_ready_callbacks_.insert(on_ready_callbacks_.end(), std::move(fn));
}

void Waitable::RemoveOnReadyCallbackNoLock(CallbackPosition position) {
  on_ready_callbacks_.erase(position);
}

// ---- Condition ----

Condition::Condition() = default;
Condition::~Condition() = default;

bool Condition::IsReady() const { return ready_.load(std::memory_order_acquire); }

void Condition::SetReady() {
  struct NotifyOnExit {
    std::condition_variable& condition;
    bool armed = false;
    ~NotifyOnExit() {
      if (armed) condition.notify_all();
    }
  } notify{condition_};
  std::lock_guard<std::mutex> lock(mutex_);
  if (IsReady()) return;
  ready_.store(true, std::memory_order_release);
  // Waiters are woken after the mutex is released, also when a callback
  // throws: the flag is set and they must see it.
  notify.armed = true;
  OnReadyNoLock();
}

void Condition::Wait() {
  if (!IsReady()) Yield(*this);
  std::unique_lock<std::mutex> lock(mutex_);
  WaitCallbackNoLock();
  condition_.wait(lock, [this] { return IsReady(); });
}

bool Condition::WaitFor(const DateTimeDelta& delta) { return WaitUntil(DateTime::Now() + delta); }

bool Condition::WaitUntil(const DateTime& deadline) {
  if (!IsReady()) Yield(*this, deadline);
  std::unique_lock<std::mutex> lock(mutex_);
  WaitCallbackNoLock();
  const auto steady_deadline = detail::ToSteadyDeadline(deadline);
  while (!IsReady()) {
    if (condition_.wait_until(lock, steady_deadline) == std::cv_status::timeout) return IsReady();
  }
  return true;
}

void ResetCondition::Reset() { ready_.store(false, std::memory_order_release); }

// ---- Waiter ----

Waiter::RegisteredWaiter::RegisteredWaiter(Waitable* waitable, Waitable::CallbackPosition position)
    : waitable_(waitable), position_(position) {}

Waiter::RegisteredWaiter::RegisteredWaiter(RegisteredWaiter&& other) noexcept
    : waitable_(other.waitable_), position_(other.position_) {
  other.waitable_ = nullptr;
}

Waiter::RegisteredWaiter& Waiter::RegisteredWaiter::operator=(RegisteredWaiter&& other) noexcept {
  if (this != &other) {
    Release();
    waitable_ = other.waitable_;
    position_ = other.position_;
    other.waitable_ = nullptr;
  }
  return *this;
}

Waiter::RegisteredWaiter::~RegisteredWaiter() { Release(); }

void Waiter::RegisteredWaiter::Release() {
  if (waitable_) waitable_->RemoveOnReadyCallback(position_);
  waitable_ = nullptr;
}

Waiter::Waiter() = default;

Waiter::~Waiter() {
  while (!registrations_.empty()) registrations_.pop_back();
}

size_t Waiter::Add(Waitable& waitable) {
  const size_t index = registrations_.size();
  auto position = waitable.AddOnReadyCallback([this, index] { MakeReady(index); });
  try {
    registrations_.emplace_back(&waitable, position);
  } catch (...) {
    waitable.RemoveOnReadyCallback(position);
    throw;
  }
  return index;
}

void Waiter::MakeReady(size_t index) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ready_index_ != kNoIndex) return;
    ready_index_ = index;
  }
  ready_.SetReady();
}

std::optional<size_t> Waiter::RecordedIndex() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ready_index_ == kNoIndex) return std::nullopt;
  return ready_index_;
}

size_t Waiter::Wait() {
  if (registrations_.empty()) return 0;
  if (auto index = RecordedIndex()) return *index;
  ready_.Wait();
  return RecordedIndex().value_or(0);
}

std::optional<size_t> Waiter::WaitFor(const DateTimeDelta& delta) {
  return WaitUntil(DateTime::Now() + delta);
}

std::optional<size_t> Waiter::WaitUntil(const DateTime& deadline) {
  if (auto index = RecordedIndex()) return index;
  ready_.WaitUntil(deadline);
  return RecordedIndex();
}

namespace detail {

bool WaitNextUntil(Waitable& waitable, const DateTime& deadline) {
  if (DateTime::Now() >= deadline) return waitable.IsReady();
  return waitable.WaitUntil(deadline);
}

}  // namespace detail
}  // namespace vuri
