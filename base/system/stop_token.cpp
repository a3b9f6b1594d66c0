#include "base/system/stop_token.h"

#include <vector>

#include "base/codecs/throw_helpers.h"

namespace vuri {

namespace {

const wchar_t kInterrupted[] = L"Задача была прервана";
const wchar_t kEmptyWaitableList[] = L"Итераторы начала и конца списка waitable'ов совпадают";

}  // namespace

namespace detail {

// A stop callback that this state keeps on a parent state. It refers to the
// parent weakly: the parent's callable already holds this state, and a
// strong reference back would keep both alive for ever.
class LinkedRegistration {
 public:
  LinkedRegistration(std::weak_ptr<StopState> parent, Waitable::CallbackPosition position)
      : parent_(std::move(parent)), position_(position) {}
  LinkedRegistration(LinkedRegistration&& other) noexcept
      : parent_(std::move(other.parent_)), position_(other.position_) {}
  LinkedRegistration& operator=(LinkedRegistration&&) = delete;
  ~LinkedRegistration();

 private:
  std::weak_ptr<StopState> parent_;
  Waitable::CallbackPosition position_;
};

class StopState {
 public:
  Condition condition;
  std::vector<LinkedRegistration> linked;
};

LinkedRegistration::~LinkedRegistration() {
  if (auto parent = parent_.lock()) parent->condition.RemoveOnReadyCallback(position_);
}

}  // namespace detail

VURI_DEFINE_EXCEPTION(ExecutionInterruptedException);
VURI_DEFINE_EXCEPTION(IncorrectWaitableListException);

// ---- StopToken ----

StopToken::StopToken(std::shared_ptr<detail::StopState> state) : state_(std::move(state)) {}

bool StopToken::InterruptionRequested() const {
  return state_ && state_->condition.IsReady();
}

void StopToken::InterruptionPoint() const {
  if (InterruptionRequested()) throw ExecutionInterruptedException(-1, kInterrupted);
}

size_t StopToken::AddStateToWaiter(Waiter& waiter) const {
  if (!state_) detail::ThrowError(-1, L"StopToken: the token has no stop state");
  return waiter.Add(state_->condition);
}

void StopToken::WaitForDataOrInterruptionImpl(Waitable& data) const {
  InterruptionPoint();
  {
    Waiter waiter;
    if (state_) waiter.Add(state_->condition);
    waiter.Add(data);
    waiter.Wait();
  }
  InterruptionPoint();
}

void StopToken::WaitForDataOrInterruptionImpl(Waitable& data, const DateTimeDelta& timeout) const {
  InterruptionPoint();
  {
    Waiter waiter;
    if (state_) waiter.Add(state_->condition);
    waiter.Add(data);
    waiter.WaitFor(timeout);
  }
  InterruptionPoint();
}

void StopToken::WaitForInterruption(const DateTimeDelta& timeout) const {
  InterruptionPoint();
  const DateTime deadline = DateTime::Now() + timeout;
  if (state_) {
    state_->condition.WaitUntil(deadline);
  } else {
    Condition never;
    never.WaitUntil(deadline);
  }
  InterruptionPoint();
}

void StopToken::ThrowIncorrectWaitableList() {
  detail::LogErrorBeforeThrow(kEmptyWaitableList);
  throw IncorrectWaitableListException(-1, kEmptyWaitableList);
}

// ---- StopCallback ----

StopCallback::StopCallback(const StopToken& token, std::function<void()>&& fn)
    : state_(token.state_) {
  Register(std::move(fn));
}

StopCallback::StopCallback(const StopSource& source, std::function<void()>&& fn)
    : state_(source.state_) {
  Register(std::move(fn));
}

void StopCallback::Register(std::function<void()>&& fn) {
  if (!state_) return;  // nothing can ever stop: the callable never runs
  try {
    position_ = state_->condition.AddOnReadyCallback(std::move(fn));
  } catch (...) {
    state_.reset();
    throw;
  }
}

StopCallback::StopCallback(StopCallback&& other) noexcept
    : state_(std::move(other.state_)), position_(other.position_) {}

StopCallback& StopCallback::operator=(StopCallback&& other) noexcept {
  if (this != &other) {
    Release();
    state_ = std::move(other.state_);
    position_ = other.position_;
  }
  return *this;
}

StopCallback::~StopCallback() { Release(); }

void StopCallback::Release() noexcept {
  if (state_) {
    state_->condition.RemoveOnReadyCallback(position_);
    state_.reset();
  }
}

// ---- StopSource ----

StopSource::StopSource() : state_(std::make_shared<detail::StopState>()) {}

void StopSource::RequestInterruption() { state_->condition.SetReady(); }

bool StopSource::InterruptionRequested() const { return state_->condition.IsReady(); }

StopToken StopSource::GetToken() const { return StopToken(state_); }

StopSource StopSource::CreateLinkedStopSource(StopToken parent) {
  StopSource source;
  source.RegisterLinkedToken(parent);
  return source;
}

void StopSource::RegisterLinkedToken(const StopToken& parent) {
  if (!parent.state_) return;  // a parent that can never stop links nothing
  std::shared_ptr<detail::StopState> self = state_;
  state_->linked.reserve(state_->linked.size() + 1);
  auto position =
      parent.state_->condition.AddOnReadyCallback([self] { self->condition.SetReady(); });
  state_->linked.emplace_back(parent.state_, position);
}

void StopSource::PrepareState(size_t count) { state_->linked.reserve(count); }

}  // namespace vuri
