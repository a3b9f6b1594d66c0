#include "base/log/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "base/log/log_file_system.h"

namespace vuri {
namespace log {
namespace detail {
namespace {

// The default named lock: an exclusive flock() on a file named after a hash
// of the lock name, in a folder shared by every user of the machine. flock()
// conflicts between any two open file descriptions, so it excludes threads
// of one process as well as other processes.
class FlockNamedLock final : public NamedLock {
 public:
  explicit FlockNamedLock(int fd) : fd_(fd) {}
  ~FlockNamedLock() override {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }

 private:
  int fd_;
};

std::unique_ptr<NamedLock> DefaultNamedLock(const std::wstring& name) {
  static const char kFolder[] = "/tmp/.vuri_log_locks";
  if (::mkdir(kFolder, 0777) == 0) ::chmod(kFolder, 01777);
  // FNV-1a over the UTF-8 name.
  std::string bytes = PathToUtf8(name);
  std::uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  char file[96];
  std::snprintf(file, sizeof(file), "%s/%016llx.lock", kFolder, static_cast<unsigned long long>(hash));
  const int fd = ::open(file, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return nullptr;
  ::fchmod(fd, 0666);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FlockNamedLock>(fd);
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
