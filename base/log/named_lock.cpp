#include "base/log/named_lock.h"

#include <mutex>
#include <utility>

#include <boost/optional.hpp>

#include "base/codecs/hash.h"
#include "base/system/named_mutex.h"

namespace vuri {
namespace log {
namespace detail {
namespace {

// The default named lock: the system's named mutex, named after a hash of
// the lock name so that a long folder path still gives a short file name.
// The mutex is not recursive, so it excludes threads of one process as well
// as other processes.
class MutexNamedLock final : public NamedLock {
 public:
  explicit MutexNamedLock(NamedMutex mutex) : mutex_(std::move(mutex)) {}

 private:
  NamedMutex mutex_;
};

std::unique_ptr<NamedLock> DefaultNamedLock(const std::wstring& name) {
  boost::optional<NamedMutex> mutex = NamedMutex::TryLock(L"vuri_log_" + Hash(name), 0, false);
  if (!mutex) return nullptr;
  return std::make_unique<MutexNamedLock>(std::move(*mutex));
}

std::mutex& ProviderMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

NamedLockProvider& Provider() {
  static NamedLockProvider* provider = new NamedLockProvider();
  return *provider;
}

}  // namespace

NamedLock::~NamedLock() = default;

std::unique_ptr<NamedLock> TryNamedLock(const std::wstring& name) noexcept {
  try {
    NamedLockProvider provider;
    {
      std::lock_guard<std::mutex> lock(ProviderMutex());
      provider = Provider();
    }
    return provider ? provider(name) : DefaultNamedLock(name);
  } catch (...) {
    return nullptr;
  }
}

void SetNamedLockProvider(NamedLockProvider provider) {
  std::lock_guard<std::mutex> lock(ProviderMutex());
  Provider() = std::move(provider);
}

}  // namespace detail
}  // namespace log
}  // namespace vuri
