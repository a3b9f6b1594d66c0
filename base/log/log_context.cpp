#include "base/log/log_context.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <new>

#include <boost/uuid/string_generator.hpp>

#include "base/log/log_platform.h"
#include "base/methods/context_storage.h"

namespace vuri {
namespace log {
namespace {

void Combine(std::uint64_t& h, std::uint64_t v) noexcept {
  h ^= v + 0x9e3779b9ULL + (h << 6) + (h >> 2);
}

std::uint64_t ViewHash(StringView text) noexcept { return static_cast<std::uint64_t>(text.hash()); }

template <class S>
StringView ContextView(const S& s) noexcept {
  return StringView(s.data(), s.size());
}

std::uint64_t UuidHash(const boost::uuids::uuid& uuid) noexcept {
  std::uint64_t h = 0;
  for (auto byte : uuid) Combine(h, byte);
  return h;
}

boost::optional<boost::uuids::uuid> ParseUuid(StringView text) {
  if (text.size() != 36 && text.size() != 32 && text.size() != 38) return boost::none;
  try {
    boost::uuids::string_generator gen;
    return gen(text.data(), text.data() + text.size());
  } catch (...) {
    return boost::none;
  }
}

// The current global context. A fork child replaces it, at its first use
// there, by a copy that carries the child's process id: the fork hook only
// counts the fork, since until it execs the child may only do what is
// async-signal-safe.
struct GlobalHolder {
  std::mutex mutex;
  ImmutablePtr<GlobalContext> current;
  std::atomic<bool> changing{false};  // `current` is being replaced
  unsigned forks_seen = 0;            // the forks whose child `current` fits
};

GlobalHolder* g_holder = nullptr;
std::atomic<unsigned> g_forks{0};
std::atomic<bool> g_changed_across_fork{false};

// The thread that held the lock does not exist in the child: the child's
// copy of the lock is made anew, with plain stores. A replacement cut short
// by the fork leaves `current` unusable, which the first use learns.
void AfterForkInChild() {
  if (g_holder->changing.load()) g_changed_across_fork.store(true);
  new (&g_holder->mutex) std::mutex();
  g_forks.fetch_add(1);
}

GlobalHolder& Holder() {
  static GlobalHolder* holder = [] {
    g_holder = new GlobalHolder();  // never freed: a fork may come at any time
    ::pthread_atfork(nullptr, nullptr, &AfterForkInChild);
    return g_holder;
  }();
  return *holder;
}

// Locks the holder; in a fork child, the first lock puts the child's own
// context in place.
class HolderLock {
 public:
  HolderLock() : holder_(Holder()), guard_(holder_.mutex) {
    const unsigned forks = g_forks.load();
    if (holder_.forks_seen == forks) return;
    holder_.forks_seen = forks;
    if (g_changed_across_fork.exchange(false)) {
      new (&holder_.current) ImmutablePtr<GlobalContext>();  // the torn value is left, not freed
    }
    if (!holder_.current) return;
    std::unique_ptr<GlobalContext> context = GlobalContext::Clone(holder_.current);
    context->ProcessId = detail::CurrentProcessId();
    Replace(ImmutablePtr<GlobalContext>(std::move(context)));
  }
  HolderLock(const HolderLock&) = delete;
  HolderLock& operator=(const HolderLock&) = delete;

  const ImmutablePtr<GlobalContext>& Current() const { return holder_.current; }
  // Swaps `context` with the current one.
  void Replace(ImmutablePtr<GlobalContext>& context) {
    holder_.changing.store(true);
    std::swap(holder_.current, context);
    holder_.changing.store(false);
  }
  void Replace(ImmutablePtr<GlobalContext>&& context) { Replace(context); }

 private:
  GlobalHolder& holder_;
  std::lock_guard<std::mutex> guard_;
};

// The per-thread slot of the current thread context.
ContextSpecificPtr<ImmutablePtr<ThreadContext>>& ThreadSlot() {
  static auto* slot = new ContextSpecificPtr<ImmutablePtr<ThreadContext>>();
  return *slot;
}

ImmutablePtr<ThreadContext> Rebind(ImmutablePtr<ThreadContext> context) {
  if (context && context->ThreadId != detail::CurrentThreadId()) {
    auto copy = std::make_unique<ThreadContext>(*context);
    copy->ThreadId = detail::CurrentThreadId();
    detail::AssignText(copy->ThreadName, detail::CurrentThreadName());
    return ImmutablePtr<ThreadContext>(std::move(copy));
  }
  return context;
}

}  // namespace

// ---- GlobalContext ---------------------------------------------------------

GlobalContext::GlobalContext() : ProcessId(detail::CurrentProcessId()) {}

GlobalContext::GlobalContext(const GlobalContext& other) : ProcessId(other.ProcessId) {
  detail::AssignText(ProcessLabel, ContextView(other.ProcessLabel));
}

ImmutablePtr<GlobalContext> GlobalContext::Get() { return HolderLock().Current(); }

ImmutablePtr<GlobalContext> GlobalContext::GetOrCreate() {
  HolderLock lock;
  if (!lock.Current()) lock.Replace(ImmutablePtr<GlobalContext>(New()));
  return lock.Current();
}

void GlobalContext::Set(ImmutablePtr<GlobalContext> context) {
  HolderLock lock;
  lock.Replace(context);  // the previous context is freed with `context`, after the lock
}

std::unique_ptr<GlobalContext> GlobalContext::New() { return std::make_unique<GlobalContext>(); }

std::unique_ptr<GlobalContext> GlobalContext::CloneCurrent() { return Clone(Get()); }

std::unique_ptr<GlobalContext> GlobalContext::Clone(const ImmutablePtr<GlobalContext>& context) {
  return context ? std::make_unique<GlobalContext>(*context) : New();
}

std::uint64_t GlobalContext::ComputeHash() const noexcept {
  std::uint64_t h = static_cast<std::uint64_t>(ProcessId);
  Combine(h, ViewHash(ContextView(ProcessLabel)));
  return h;
}

std::uint64_t GlobalContext::Freeze() noexcept {
  hash_ = ComputeHash();
  frozen_ = true;
  return hash_;
}

std::uint64_t GlobalContext::Hash() const noexcept { return frozen_ ? hash_ : ComputeHash(); }

bool GlobalContext::operator==(const GlobalContext& other) const noexcept {
  return this == &other ||
         (ProcessId == other.ProcessId && ContextView(ProcessLabel) == ContextView(other.ProcessLabel));
}

// ---- ThreadContext ---------------------------------------------------------

ThreadContext::ThreadContext() : ThreadId(detail::CurrentThreadId()) {
  detail::AssignText(ThreadName, detail::CurrentThreadName());
}

ThreadContext::ThreadContext(const ThreadContext& other)
    : ThreadId(other.ThreadId),
      ContextId(other.ContextId),
      ContextCode(other.ContextCode),
      ThreadNumber(other.ThreadNumber),
      Uuid(other.Uuid),
      RequestUuid(other.RequestUuid),
      MethodId(other.MethodId),
      LabelFlag(other.LabelFlag) {
  detail::AssignText(SessionId, ContextView(other.SessionId));
  detail::AssignText(MethodName, ContextView(other.MethodName));
  detail::AssignText(FirstLabel, ContextView(other.FirstLabel));
  detail::AssignText(SecondLabel, ContextView(other.SecondLabel));
  detail::AssignText(Annotation, ContextView(other.Annotation));
  detail::AssignText(ThreadName, ContextView(other.ThreadName));
}

ImmutablePtr<ThreadContext> ThreadContext::Get() {
  ImmutablePtr<ThreadContext>* slot = ThreadSlot().get();
  return slot ? *slot : ImmutablePtr<ThreadContext>();
}

ImmutablePtr<ThreadContext> ThreadContext::GetOrCreate() {
  ImmutablePtr<ThreadContext>& slot = ThreadSlot().GetOrCreate();
  if (!slot) slot = ImmutablePtr<ThreadContext>(New());
  return slot;
}

std::unique_ptr<ThreadContext> ThreadContext::New() { return std::make_unique<ThreadContext>(); }

std::unique_ptr<ThreadContext> ThreadContext::CloneCurrent() { return Clone(Get()); }

std::unique_ptr<ThreadContext> ThreadContext::Clone(const ImmutablePtr<ThreadContext>& context) {
  return context ? std::make_unique<ThreadContext>(*context) : New();
}

void ThreadContext::Set(ImmutablePtr<ThreadContext> context) {
  SetWithThreadId(Rebind(std::move(context)));
}

void ThreadContext::SetWithThreadId(ImmutablePtr<ThreadContext> context) {
  ImmutablePtr<ThreadContext>& slot = ThreadSlot().GetOrCreate();
  std::swap(slot, context);
}

ThreadContextScope ThreadContext::SetScoped(ImmutablePtr<ThreadContext> context) {
  return SetScopedWithThreadId(Rebind(std::move(context)));
}

ThreadContextScope ThreadContext::SetScopedWithThreadId(ImmutablePtr<ThreadContext> context) {
  ImmutablePtr<ThreadContext>& slot = ThreadSlot().GetOrCreate();
  std::swap(slot, context);
  return ThreadContextScope(std::move(context));
}

ThreadContextScope ThreadContext::Save() { return ThreadContextScope(Get()); }

ThreadContextScope ThreadContext::SetScopedWithMethodName(
    const boost::optional<boost::uuids::uuid>& request_uuid, StringView method_name,
    std::int64_t method_id) {
  ImmutablePtr<ThreadContext> current = Get();
  if (current && !current->MethodName.empty()) return ThreadContextScope();
  std::unique_ptr<ThreadContext> context = Clone(current);
  detail::AssignText(context->MethodName, method_name);
  context->MethodId = method_id;
  context->RequestUuid = request_uuid;
  return SetScopedWithThreadId(ImmutablePtr<ThreadContext>(std::move(context)));
}

void ThreadContext::SetUuid(StringView text) { Uuid = ParseUuid(text); }

void ThreadContext::SetRequestUuid(StringView text) { RequestUuid = ParseUuid(text); }

void ThreadContext::SetSessionId(StringView text) {
  if (text.size() == 39) {
    detail::AssignText(SessionId, text);
  } else {
    SessionId.clear();
  }
}

std::uint64_t ThreadContext::ComputeHash() const noexcept {
  std::uint64_t h = static_cast<std::uint64_t>(ThreadId);
  Combine(h, static_cast<std::uint64_t>(ContextId));
  Combine(h, static_cast<std::uint32_t>(ContextCode));
  Combine(h, static_cast<std::uint64_t>(ThreadNumber));
  if (Uuid) Combine(h, UuidHash(*Uuid));
  if (RequestUuid) Combine(h, UuidHash(*RequestUuid));
  Combine(h, ViewHash(ContextView(SessionId)));
  Combine(h, ViewHash(ContextView(MethodName)));
  Combine(h, static_cast<std::uint64_t>(MethodId));
  Combine(h, ViewHash(ContextView(FirstLabel)));
  Combine(h, ViewHash(ContextView(SecondLabel)));
  Combine(h, LabelFlag);
  Combine(h, ViewHash(ContextView(Annotation)));
  Combine(h, ViewHash(ContextView(ThreadName)));
  return h;
}

std::uint64_t ThreadContext::Freeze() noexcept {
  hash_ = ComputeHash();
  frozen_ = true;
  return hash_;
}

std::uint64_t ThreadContext::Hash() const noexcept { return frozen_ ? hash_ : ComputeHash(); }

bool ThreadContext::operator==(const ThreadContext& o) const noexcept {
  if (this == &o) return true;
  return ThreadId == o.ThreadId && ContextId == o.ContextId && ContextCode == o.ContextCode &&
         ThreadNumber == o.ThreadNumber && Uuid == o.Uuid && RequestUuid == o.RequestUuid &&
         ContextView(SessionId) == ContextView(o.SessionId) && ContextView(MethodName) == ContextView(o.MethodName) &&
         MethodId == o.MethodId && ContextView(FirstLabel) == ContextView(o.FirstLabel) &&
         ContextView(SecondLabel) == ContextView(o.SecondLabel) && LabelFlag == o.LabelFlag &&
         ContextView(Annotation) == ContextView(o.Annotation) && ContextView(ThreadName) == ContextView(o.ThreadName);
}

// ---- ThreadContextScope ----------------------------------------------------

ThreadContextScope::ThreadContextScope(ImmutablePtr<ThreadContext> saved) noexcept
    : saved_(std::move(saved)), restore_(true) {}

ThreadContextScope::ThreadContextScope(ThreadContextScope&& other) noexcept
    : saved_(std::move(other.saved_)), restore_(other.restore_) {
  other.restore_ = false;
}

ThreadContextScope& ThreadContextScope::operator=(ThreadContextScope&& other) noexcept {
  if (this != &other) {
    saved_ = std::move(other.saved_);
    restore_ = other.restore_;
    other.restore_ = false;
  }
  return *this;
}

ThreadContextScope::~ThreadContextScope() {
  if (restore_) {
    try {
      ThreadContext::SetWithThreadId(std::move(saved_));
    } catch (...) {
    }
  }
}

// ---- RoamingThreadContext --------------------------------------------------

RoamingThreadContext::RoamingThreadContext() : context_(ThreadContext::Get()) {}

RoamingThreadContext::RoamingThreadContext(ImmutablePtr<ThreadContext> context)
    : context_(std::move(context)) {}

void RoamingThreadContext::Reset() noexcept { context_.reset(); }

ThreadContextScope RoamingThreadContext::SetScoped() {
  context_ = Rebind(context_);
  return ThreadContext::SetScopedWithThreadId(context_);
}

namespace detail {

const ImmutablePtr<GlobalContext>& EmptyGlobalContext() noexcept {
  static const ImmutablePtr<GlobalContext> empty;
  return empty;
}

const ImmutablePtr<ThreadContext>& EmptyThreadContext() noexcept {
  static const ImmutablePtr<ThreadContext> empty;
  return empty;
}

}  // namespace detail
}  // namespace log
}  // namespace vuri
