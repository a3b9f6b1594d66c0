#pragma once

// vuri::NamedMutex: a lock any thread of any process takes by name. The
// object is a held lock: constructing acquires, destroying releases. The lock
// is an flock on "/tmp/.vuri_mtx/mt_<name>"; a POSIX named semaphore beside
// it tells the next holder whether the previous one released the lock or
// ended while holding it (MutexAcquisitionStatus::Abandoned).
//
// Time-outs are in milliseconds: negative waits without limit, 0 makes one
// attempt, positive retries every 10 ms until that much time has passed.
// The lock is not recursive, also within one thread.

#include <cstdint>
#include <memory>
#include <string>

#include <boost/optional.hpp>

#include "base/export.h"

namespace vuri {

enum class MutexAcquisitionStatus : std::int32_t {
  Normal = 0,     // the previous holder released the lock, or no semaphore used
  Abandoned = 1,  // the previous holder ended without releasing
};

class VURI_EXPORT NamedMutex {
 public:
  class NamedMutexImpl;

  explicit NamedMutex(const std::wstring& name);
  NamedMutex(const std::wstring& name, int timeout_ms);
  NamedMutex(const std::wstring& name, bool detect_abandonment);
  // The leading flag has no effect on this platform.
  NamedMutex(bool global, const std::wstring& name);
  NamedMutex(bool global, const std::wstring& name, int timeout_ms);
  // Adopts an acquired lock.
  explicit NamedMutex(std::unique_ptr<NamedMutexImpl> impl);

  NamedMutex(NamedMutex&& other) noexcept;
  // Exchanges the held locks of the two objects.
  NamedMutex& operator=(NamedMutex&& other) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  ~NamedMutex();

  static boost::optional<NamedMutex> TryLock(const std::wstring& name);
  static boost::optional<NamedMutex> TryLock(const std::wstring& name, int timeout_ms);
  static boost::optional<NamedMutex> TryLock(const std::wstring& name, int timeout_ms,
                                             bool detect_abandonment);
  static boost::optional<NamedMutex> TryLock(bool global, const std::wstring& name);
  static boost::optional<NamedMutex> TryLock(bool global, const std::wstring& name, int timeout_ms);

  MutexAcquisitionStatus AcquisitionStatus() const;

 private:
  std::unique_ptr<NamedMutexImpl> impl_;
};

// Removes lock files (and their semaphores) in the mutex folder that nobody
// holds. Runs once when the library is loaded; never throws.
VURI_EXPORT void SweepMutexFiles() noexcept;

}  // namespace vuri
