#pragma once

// The inter-process named lock that guards the clean-up of shared log
// folders and binary packages. Every user in logging goes through
// TryNamedLock, so the lock's implementation is chosen here alone: the
// default is the system's named mutex (vuri::NamedMutex), and a provider
// installed with SetNamedLockProvider replaces it (tests).

#include <functional>
#include <memory>
#include <string>

#include "base/export.h"

namespace vuri {
namespace log {
namespace detail {

// A held inter-process lock; released when destroyed.
class VURI_EXPORT NamedLock {
 public:
  virtual ~NamedLock();
};

// Provider of named locks: takes the lock of |name| without waiting, or
// answers null when another holder has it or it cannot be made.
using NamedLockProvider = std::function<std::unique_ptr<NamedLock>(const std::wstring& name)>;

// Takes the named lock |name| without waiting; null when it cannot be taken.
// Never throws.
VURI_EXPORT std::unique_ptr<NamedLock> TryNamedLock(const std::wstring& name) noexcept;
// Installs another provider (empty: the default one again). Thread-safe.
VURI_EXPORT void SetNamedLockProvider(NamedLockProvider provider);

}  // namespace detail
}  // namespace log
}  // namespace vuri
