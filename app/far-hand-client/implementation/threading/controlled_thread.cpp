#include "app/far-hand-client/implementation/threading/controlled_thread.h"

#include "app/far-hand-client/implementation/events/event_system.h"
#include "app/far-hand-client/implementation/logging/client_log.h"
#include "app/far-hand-client/implementation/threading/thread_id.h"
#include "base/strings/scope_action.h"

namespace vuri {
namespace farhand {
namespace threading {
namespace {

const wchar_t* Bool(bool value) { return value ? L"true" : L"false"; }

}  // namespace

ControlledThread::ControlledThread(std::wstring name, std::shared_ptr<IControlledThreadPolicy> policy)
    : shared_(std::make_shared<Shared>()) {
  shared_->name = std::move(name);
  shared_->policy = std::move(policy);
}

ControlledThread::~ControlledThread() {
  try {
    Stop();
  } catch (...) {
  }
  // Stopped from its own thread: the handle is still joinable and the body
  // still runs on the shared state; let it finish on its own.
  if (thread_ && thread_->joinable()) thread_->detach();
}

void ControlledThread::LogState(const wchar_t* what, bool enabled) const {
  const std::wstring thread = thread_ ? std::to_wstring(ThreadIdToNumber(thread_id_.load())) : L"null";
  const std::wstring joinable = thread_ ? Bool(thread_->joinable()) : L"null";
  FH_LOG(kDebug, L"[%1%] STATE BEFORE %2%: enabled=%3%, thread=%4%, thread_joinable=%5%", shared_->name, what,
         Bool(enabled), thread, joinable);
}

bool ControlledThread::IsOwnThread() const { return std::this_thread::get_id() == thread_id_.load(); }

void ControlledThread::CreateThread() {
  shared_->policy->ThreadOnStart();
  shared_->enabled = true;
  auto thread = std::make_unique<std::thread>(&ControlledThread::ThreadBody, shared_);
  thread_id_ = thread->get_id();
  thread_ = std::move(thread);
}

void ControlledThread::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool enabled = shared_->enabled;
  LogState(L"START", enabled);
  if (enabled && thread_) return;
  if (!thread_) {
    FH_LOG(kDebug, L"[%1%] thread START begin", shared_->name);
    CreateThread();
    FH_LOG(kDebug, L"[%1%] thread START end (thread_id: %2%)", shared_->name, ThreadIdToNumber(thread_id_.load()));
    return;
  }
  FH_LOG(kDebug, L"[%1%] thread RESTART begin", shared_->name);
  if (IsOwnThread()) {
    FH_LOG(kError, L"[%1%] JOIN IN SAME THREAD (%2%)!!! IT IS VERY STRANGE!!!", shared_->name,
           ThreadIdToNumber(thread_id_.load()));
    // The old body is this very call's thread: it ends by itself.
    if (thread_->joinable()) thread_->detach();
  } else if (thread_->joinable()) {
    thread_->join();
  }
  thread_.reset();
  CreateThread();
  FH_LOG(kDebug, L"[%1%] thread RESTART end (thread_id: %2%)", shared_->name, ThreadIdToNumber(thread_id_.load()));
}

void ControlledThread::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  LogState(L"STOP", shared_->enabled);
  if (!thread_) {
    FH_LOG(kDebug, L"[%1%] thread IS ALREADY STOPPED", shared_->name);
    shared_->enabled = false;
    return;
  }
  FH_LOG(kDebug, L"[%1%] thread STOP begin", shared_->name);
  shared_->policy->ThreadStopRequest(ThreadIdToNumber(thread_id_.load()));
  shared_->enabled = false;
  if (IsOwnThread()) {
    FH_LOG(kWarning, L"[%1%] JOIN IN SAME THREAD (%2%)!!!", shared_->name, ThreadIdToNumber(thread_id_.load()));
  } else {
    if (thread_->joinable()) thread_->join();
    thread_.reset();
  }
  shared_->policy->ThreadOnStop();
  FH_LOG(kDebug, L"[%1%] thread STOP end", shared_->name);
}

bool ControlledThread::IsEnabled() const { return shared_->enabled; }

std::optional<std::thread::id> ControlledThread::GetThreadId() const {
  if (!thread_) return std::nullopt;
  return thread_id_.load();
}

void ControlledThread::ThreadBody(std::shared_ptr<Shared> shared) {
  auto on_exit = CreateScopeExitAction([&shared] {
    shared->enabled = false;
    FH_LOG(kDebug, L"[%1%] thread END", shared->name);
  });
  IControlledThreadPolicy& policy = *shared->policy;
  try {
    FH_LOG(kDebug, L"[%1%] thread RUN", shared->name);
    while (shared->enabled) {
      if (policy.ThreadOnBeforeMain()) break;
    }
    FH_LOG(kDebug, L"[%1%] thread MAIN", shared->name);
    while (shared->enabled) {
      if (policy.ThreadMain()) break;
    }
    FH_LOG(kDebug, L"[%1%] thread SOFT EXIT", shared->name);
    policy.ThreadOnAfterMain();
  } catch (const std::exception& e) {
    FH_LOG(kError, L"[%1%] thread running FAIL: %2%", shared->name, ExceptionText(e));
    policy.ThreadError(&e);
  } catch (...) {
    FH_LOG(kError, L"[%1%] thread running FAIL: %2%", shared->name, L"UNKNOWN");
    policy.ThreadError(nullptr);
  }
}

}  // namespace threading
}  // namespace farhand
}  // namespace vuri
