#pragma once

// The two contexts every log record carries: the global (process) context and
// the thread context. A context is built as an ordinary object, frozen and
// then shared immutably through ImmutablePtr.

#include <cstdint>
#include <memory>

#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include "base/export.h"
#include "base/strings/stack_string.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace log {

// A shared pointer to a frozen, constant context.
template <class T>
class ImmutablePtr {
 public:
  ImmutablePtr() noexcept = default;
  ImmutablePtr(std::nullptr_t) noexcept {}  // NOLINT
  // Freezes a non-null object, then shares it.
  ImmutablePtr(std::unique_ptr<T> object) {  // NOLINT
    if (object) {
      object->Freeze();
      ptr_ = std::shared_ptr<const T>(std::move(object));
    }
  }
  const T* get() const noexcept { return ptr_.get(); }
  const T* operator->() const noexcept { return ptr_.get(); }
  const T& operator*() const noexcept { return *ptr_; }
  explicit operator bool() const noexcept { return static_cast<bool>(ptr_); }
  void reset() noexcept { ptr_.reset(); }
  long use_count() const noexcept { return ptr_.use_count(); }
  bool operator==(const ImmutablePtr& other) const noexcept { return ptr_ == other.ptr_; }
  bool operator!=(const ImmutablePtr& other) const noexcept { return ptr_ != other.ptr_; }

 private:
  std::shared_ptr<const T> ptr_;
};

// The process context.
class VURI_EXPORT GlobalContext {
 public:
  GlobalContext();
  GlobalContext(const GlobalContext& other);
  GlobalContext& operator=(const GlobalContext&) = delete;

  std::int64_t ProcessId;
  StackString<31> ProcessLabel;

  static ImmutablePtr<GlobalContext> Get();
  static ImmutablePtr<GlobalContext> GetOrCreate();
  static void Set(ImmutablePtr<GlobalContext> context);
  static std::unique_ptr<GlobalContext> New();
  static std::unique_ptr<GlobalContext> CloneCurrent();
  static std::unique_ptr<GlobalContext> Clone(const ImmutablePtr<GlobalContext>& context);

  std::uint64_t Freeze() noexcept;
  std::uint64_t Hash() const noexcept;
  bool IsFrozen() const noexcept { return frozen_; }
  bool operator==(const GlobalContext& other) const noexcept;
  bool operator!=(const GlobalContext& other) const noexcept { return !(*this == other); }

 private:
  std::uint64_t ComputeHash() const noexcept;
  bool frozen_ = false;
  std::uint64_t hash_ = 0;
};

class ThreadContextScope;

// The context of a thread or of the operation it works on.
class VURI_EXPORT ThreadContext {
 public:
  ThreadContext();
  ThreadContext(const ThreadContext& other);
  ThreadContext& operator=(const ThreadContext&) = delete;

  std::int64_t ThreadId;
  std::int64_t ContextId = 0;
  std::int32_t ContextCode = 0;
  std::int64_t ThreadNumber = 0;
  boost::optional<boost::uuids::uuid> Uuid;
  boost::optional<boost::uuids::uuid> RequestUuid;
  StackString<39> SessionId;
  StackString<63> MethodName;
  std::int64_t MethodId = -1;
  StackString<15> FirstLabel;
  StackString<15> SecondLabel;
  std::uint8_t LabelFlag = 0;
  StackString<31> Annotation;
  StackString<31> ThreadName;

  static ImmutablePtr<ThreadContext> Get();
  static ImmutablePtr<ThreadContext> GetOrCreate();
  static std::unique_ptr<ThreadContext> New();
  static std::unique_ptr<ThreadContext> CloneCurrent();
  static std::unique_ptr<ThreadContext> Clone(const ImmutablePtr<ThreadContext>& context);
  // Rebinds the context to the calling thread (a frozen copy with this
  // thread's id and name when it was made for another thread) and installs it.
  static void Set(ImmutablePtr<ThreadContext> context);
  // Installs the context as it is.
  static void SetWithThreadId(ImmutablePtr<ThreadContext> context);
  static ThreadContextScope SetScoped(ImmutablePtr<ThreadContext> context);
  static ThreadContextScope SetScopedWithThreadId(ImmutablePtr<ThreadContext> context);
  static ThreadContextScope Save();
  // Installs a clone carrying the method name, id and request UUID, unless an
  // outer method already named the current context (then nothing changes).
  static ThreadContextScope SetScopedWithMethodName(
      const boost::optional<boost::uuids::uuid>& request_uuid, StringView method_name,
      std::int64_t method_id);

  // Setters for a context being built.
  void SetUuid(StringView text);
  void SetRequestUuid(StringView text);
  // Stores the text when it has exactly 39 characters, else clears the id.
  void SetSessionId(StringView text);

  std::uint64_t Freeze() noexcept;
  std::uint64_t Hash() const noexcept;
  bool IsFrozen() const noexcept { return frozen_; }
  bool operator==(const ThreadContext& other) const noexcept;
  bool operator!=(const ThreadContext& other) const noexcept { return !(*this == other); }

 private:
  std::uint64_t ComputeHash() const noexcept;
  bool frozen_ = false;
  std::uint64_t hash_ = 0;
};

// Restores the thread context it saved when it ends (while active).
class VURI_EXPORT ThreadContextScope {
 public:
  ThreadContextScope() noexcept = default;
  explicit ThreadContextScope(ImmutablePtr<ThreadContext> saved) noexcept;
  ThreadContextScope(ThreadContextScope&& other) noexcept;
  ThreadContextScope& operator=(ThreadContextScope&& other) noexcept;
  ThreadContextScope(const ThreadContextScope&) = delete;
  ThreadContextScope& operator=(const ThreadContextScope&) = delete;
  ~ThreadContextScope();

  bool IsActive() const noexcept { return restore_; }

 private:
  ImmutablePtr<ThreadContext> saved_;
  bool restore_ = false;
};

// A thread context that travels with a piece of work between threads.
class VURI_EXPORT RoamingThreadContext {
 public:
  RoamingThreadContext();
  explicit RoamingThreadContext(ImmutablePtr<ThreadContext> context);
  void Reset() noexcept;
  ThreadContextScope SetScoped();
  const ImmutablePtr<ThreadContext>& Context() const noexcept { return context_; }

 private:
  ImmutablePtr<ThreadContext> context_;
};

namespace detail {
// The empty pointers answered for empty records.
VURI_EXPORT const ImmutablePtr<GlobalContext>& EmptyGlobalContext() noexcept;
VURI_EXPORT const ImmutablePtr<ThreadContext>& EmptyThreadContext() noexcept;
// Copies a view into an inline string.
template <class S>
void AssignText(S& target, StringView text) {
  target.assign(text.data(), text.size());
}
}  // namespace detail

}  // namespace log
}  // namespace vuri
