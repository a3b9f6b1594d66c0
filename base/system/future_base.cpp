#include "base/system/future_base.h"

namespace vuri {

namespace {

const wchar_t kInvalidFuture[] = L"Попытка использования невалидного объекта Future";
const wchar_t kInvalidPromise[] = L"Попытка использования невалидного объекта Promise";
const wchar_t kResultSetTwice[] = L"Попытка повторной установки значения для объекта Future";
const wchar_t kNoResult[] = L"Не установлен результат для объекта Promise";
const wchar_t kFutureTakenTwice[] = L"Попытка повторного получения объекта Future";

}  // namespace

VURI_DEFINE_EXCEPTION(FutureError);

// ---- FutureStateBase ----

FutureStateBase::FutureStateBase(std::unique_ptr<Waitable> waitable)
    : waitable_(std::move(waitable)) {}

FutureStateBase::~FutureStateBase() = default;

void FutureStateBase::AssertNotReady() {
  if (waitable_->IsReady()) throw FutureError(1, kResultSetTwice);
}

void FutureStateBase::SetException(std::exception_ptr exception) {
  std::lock_guard<std::mutex> lock(mutex_);
  AssertNotReady();
  SetExceptionNoLock(std::move(exception));
}

void FutureStateBase::SetExceptionNoLock(std::exception_ptr exception) {
  exception_ = std::move(exception);
  waitable_->SetReady();
}

void FutureStateBase::MakeReady() { waitable_->SetReady(); }

std::exception_ptr FutureStateBase::GetException() const { return exception_; }

// ---- FutureBase ----

void FutureBase::AssertIsValid() const {
  if (!state_) throw FutureError(0, kInvalidFuture);
}

void FutureBase::Wait() const {
  AssertIsValid();
  state_->GetWaitable().Wait();
}

bool FutureBase::WaitFor(const DateTimeDelta& delta) const {
  AssertIsValid();
  return state_->GetWaitable().WaitFor(delta);
}

bool FutureBase::WaitUntil(const DateTime& deadline) const {
  AssertIsValid();
  return state_->GetWaitable().WaitUntil(deadline);
}

Waitable& FutureBase::GetWaitable() {
  AssertIsValid();
  return state_->GetWaitable();
}

const Waitable& FutureBase::GetWaitable() const {
  AssertIsValid();
  return state_->GetWaitable();
}

std::shared_ptr<FutureStateBase> FutureBase::WaitForValue(bool release) {
  AssertIsValid();
  state_->GetWaitable().Wait();
  std::shared_ptr<FutureStateBase> state = state_;
  if (release) state_.reset();
  if (std::exception_ptr exception = state->GetException()) {
    state.reset();
    std::rethrow_exception(exception);
  }
  return state;
}

// ---- PromiseBase ----

PromiseBase::PromiseBase(const std::shared_ptr<FutureStateBase>& state) : state_(state) {}

PromiseBase::PromiseBase(PromiseBase&& other) noexcept
    : state_(std::move(other.state_)), future_retrieved_(other.future_retrieved_.load()) {}

PromiseBase& PromiseBase::operator=(PromiseBase&& other) noexcept {
  if (this != &other) {
    std::shared_ptr<FutureStateBase> old = std::move(state_);
    state_ = std::move(other.state_);
    future_retrieved_ = other.future_retrieved_.load();
    Abandon(old);
  }
  return *this;
}

PromiseBase::~PromiseBase() { Abandon(state_); }

void PromiseBase::Abandon(std::shared_ptr<FutureStateBase>& state) noexcept {
  if (state && !state->GetWaitable().IsReady()) {
    std::exception_ptr error;
    try {
      error = std::make_exception_ptr(FutureError(2, kNoResult));
    } catch (...) {
      error = std::current_exception();
    }
    // Anything thrown here ends the process: the destructor never throws.
    std::lock_guard<std::mutex> lock(state->Mutex());
    state->AssertNotReady();
    state->SetExceptionNoLock(error);
  }
  state.reset();
}

void PromiseBase::Swap(PromiseBase& other) noexcept {
  state_.swap(other.state_);
  const bool mine = future_retrieved_.load();
  future_retrieved_ = other.future_retrieved_.load();
  other.future_retrieved_ = mine;
}

void PromiseBase::AssertStatePresent() const {
  if (!state_) throw FutureError(0, kInvalidPromise);
}

bool PromiseBase::IsAbandoned() const {
  AssertStatePresent();
  return future_retrieved_.load() && state_.use_count() == 1;
}

void PromiseBase::SetException(std::exception_ptr exception) {
  AssertStatePresent();
  state_->SetException(std::move(exception));
}

void PromiseBase::SetWaitCallback(std::function<void()> fn) {
  AssertStatePresent();
  state_->GetWaitable().SetWaitCallback(std::move(fn));
}

void PromiseBase::AssertAndMarkRetrieved() {
  if (future_retrieved_.exchange(true)) throw FutureError(3, kFutureTakenTwice);
}

}  // namespace vuri
