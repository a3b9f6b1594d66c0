#include "base/system/named_semaphore.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <utility>
#include <vector>

#include <boost/throw_exception.hpp>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/strings/format.h"
#include "base/system/ipc_names.h"

namespace vuri {
namespace rpc {
namespace {

std::wstring SemaphoreErrorText(int error) {
  char buffer[256];
  return DecodeString(std::string(::strerror_r(error, buffer, sizeof(buffer))), Encoding::UTF8);
}

std::wstring Wide(const std::string& utf8) { return DecodeString(utf8, Encoding::UTF8); }

// Thrown without logging, as a Boost exception too.
[[noreturn]] void ThrowQuiet(const std::wstring& message) { boost::throw_exception(Exception(message)); }

class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;

 private:
  int fd_;
};

// Opens the global lock file and holds an exclusive lock on it until the
// returned guard goes.
std::unique_ptr<FdGuard> LockSemaphoreDirectory(const std::string& global_lock) {
  const int fd = NamedSemaphore::OpenFile(global_lock, true);
  auto guard = std::make_unique<FdGuard>(fd);
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    detail::ThrowInternalError(Format(L"Не удалось наложить эксклюзивную блокировку на файл " + Wide(global_lock) +
                                          L". Код ошибки %1%. %2%",
                                      error, SemaphoreErrorText(error)),
                               -1);
  }
  return guard;
}

// The global lock for the removal steps, which run at library load too and
// therefore neither log nor throw: -1 when it cannot be taken.
int LockGlobalQuietly(const std::string& global_lock) noexcept {
  const int fd = ipc::OpenSharedFile(global_lock, O_RDWR | O_NONBLOCK | O_CREAT, 0666);
  if (fd < 0) return -1;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool EndsWithLock(const std::string& name) {
  static const std::string kSuffix = ".lock";
  return name.size() > kSuffix.size() && name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

}  // namespace

class NamedSemaphore::Impl {
 public:
  explicit Impl(std::wstring name) : name_(std::move(name)) {}
  ~Impl() {
    RemoveIfUnused(fifo_path_, removal_fd_, ipc::SemaphoreGlobalLock());
    if (lock_fd_ >= 0) ::close(lock_fd_);
    if (fifo_fd_ >= 0) ::close(fifo_fd_);
  }

  void Construct(ExchangeDirection direction) {
    CreateSemaphoreDirectory();
    fifo_path_ = ipc::SemaphoreFifoPath(name_);
    if (direction == ExchangeDirection::Server) {
      CreateFifo();
    } else {
      OpenFifo();
    }
  }

  bool TimedWait(int ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int wait_ms = ms;
    for (;;) {
      pollfd entry{fifo_fd_, POLLIN, 0};
      const int ready = ::poll(&entry, 1, wait_ms);
      if (ready == 0) return false;
      if (ready != 1) {
        const int error = ready < 0 ? errno : 0;
        detail::ThrowInternalError(
            Format(L"Ошибка в NamedSemaphore::TimedWait (poll). Код ошибки %1%. %2%", error, SemaphoreErrorText(error)), -1);
      }
      char unit;
      if (::read(fifo_fd_, &unit, 1) == 1) return true;
      const int error = errno;
      if (error != EAGAIN) {
        detail::ThrowInternalError(
            Format(L"Ошибка в NamedSemaphore::TimedWait (read). Код ошибки %1%. %2%", error, SemaphoreErrorText(error)), -1);
      }
      // Another waiter took the unit first.
      if (ms < 0) {
        wait_ms = -1;
        continue;
      }
      const long long elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      if (elapsed >= ms) return false;
      wait_ms = static_cast<int>(ms - elapsed);
    }
  }

  bool TryWait() {
    char unit;
    if (::read(fifo_fd_, &unit, 1) == 1) return true;
    const int error = errno;
    if (error == EAGAIN) return false;
    detail::ThrowInternalError(Format(L"Ошибка в NamedSemaphore::Wait. Код ошибки %1%. %2%", error, SemaphoreErrorText(error)),
                               -1);
  }

  void Post() {
    const char unit = 0;
    const ssize_t n = ::write(fifo_fd_, &unit, 1);
    if (n == 1) return;
    const int error = n < 0 ? errno : 0;
    detail::ThrowInternalError(Format(L"Ошибка в NamedSemaphore::Post. Код ошибки %1%-%2%. %3%",
                                      static_cast<long long>(n), error, SemaphoreErrorText(error)),
                               -1);
  }

  const std::wstring& Name() const { return name_; }

 private:
  // The bookkeeping step of construction: joins the users of the lock file.
  void AttachLockFile(bool create) {
    const std::string global_lock = ipc::SemaphoreGlobalLock();
    auto global = LockSemaphoreDirectory(global_lock);
    const std::string lock_path = fifo_path_ + ".lock";
    lock_fd_ = OpenFile(lock_path, create);
    removal_fd_ = lock_fd_;
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) {
      // Nobody else uses the semaphore.
      if (!create) {
        ThrowQuiet(Format(L"Ошибка при открытии именованного семафора %1%. Семафор не существует, т.к. удалось "
                          L"наложить эксклюзивную блокировку на файл %2%.",
                          name_, Wide(lock_path)));
      }
      if (::unlink(fifo_path_.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        detail::ThrowInternalError(Format(L"Ошибка при удалении \"мертвого\" NamedSemaphore \"%1%\". Код ошибки %2%. %3%",
                                          Wide(fifo_path_), error, SemaphoreErrorText(error)),
                                   -1);
      }
    }
    if (::flock(lock_fd_, LOCK_SH) != 0) {
      const int error = errno;
      detail::ThrowInternalError(Format(L"Ошибка при создании файла блокировки NamedSemaphore. Не удалось понизить "
                                        L"уровень блокировки на файле %1%. Код ошибки %2%. %3%",
                                        Wide(lock_path), error, SemaphoreErrorText(error)),
                                 -1);
    }
  }

  void CreateFifo() {
    AttachLockFile(true);
    if (::mkfifo(fifo_path_.c_str(), 0666) != 0) {
      const int error = errno;
      if (error == EEXIST) ThrowQuiet(Format(L"Ошибка при создании NamedSemaphore с именем \"%1%\": семафор уже существует", name_));
      detail::ThrowInternalError(Format(L"Ошибка при создании NamedSemaphore (mkfifo %1%). Код ошибки %2%. %3%",
                                        Wide(fifo_path_), error, SemaphoreErrorText(error)),
                                 -1);
    }
    fifo_fd_ = OpenFile(fifo_path_, false);
    // The mode goes on the FIFO itself: the file-creation mask stays as it is.
    struct stat st;
    if (::fstat(fifo_fd_, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0666) {
      ::fchmod(fifo_fd_, 0666);
    }
  }

  void OpenFifo() {
    AttachLockFile(false);
    fifo_fd_ = OpenFile(fifo_path_, false);
  }

  std::wstring name_;
  int fifo_fd_ = -1;
  int lock_fd_ = -1;
  // Removal record: filled once the lock file is open.
  std::string fifo_path_;
  int removal_fd_ = -1;
};

NamedSemaphore::NamedSemaphore(const std::wstring& name, ExchangeDirection direction) : impl_(new Impl(name)) {
  // On failure the Impl's destructor removes what nobody uses and closes
  // the descriptors.
  impl_->Construct(direction);
}

NamedSemaphore::NamedSemaphore(NamedSemaphore&& other) noexcept : impl_(std::move(other.impl_)) {}
NamedSemaphore& NamedSemaphore::operator=(NamedSemaphore&& other) noexcept {
  impl_.swap(other.impl_);
  return *this;
}
NamedSemaphore::~NamedSemaphore() = default;

void NamedSemaphore::Wait() { impl_->TimedWait(-1); }
bool NamedSemaphore::TryWait() { return impl_->TryWait(); }
bool NamedSemaphore::TimedWait(int ms) { return impl_->TimedWait(ms); }
void NamedSemaphore::Post() { impl_->Post(); }
const std::wstring& NamedSemaphore::Name() const { return impl_->Name(); }

void NamedSemaphore::CreateSemaphoreDirectory() { CreateSemaphoreDirectory(ipc::SemaphoreFolder()); }

void NamedSemaphore::CreateSemaphoreDirectory(const std::string& folder) {
  if (!ipc::EnsureSharedFolder(folder.c_str())) {
    const int error = errno;
    detail::ThrowInternalError(Format(L"Не удалось создать директорию под именованные семафоры \"%1%\". Код ошибки "
                                      L"%2%. %3%",
                                      Wide(folder), error, SemaphoreErrorText(error)),
                               -1);
  }
}

int NamedSemaphore::OpenFile(const std::string& path, bool create) {
  const int fd = ipc::OpenSharedFile(path, O_RDWR | O_NONBLOCK | (create ? O_CREAT : 0), 0666);
  if (fd < 0) {
    const int error = errno;
    ThrowQuiet(Format(L"Ошибка при открытии файла \"%3%\". Код ошибки %1%. %2%", error, SemaphoreErrorText(error), Wide(path)));
  }
  return fd;
}

bool NamedSemaphore::RemoveIfUnused(const std::string& fifo_path, int lock_fd,
                                    const std::string& global_lock) noexcept {
  if (fifo_path.empty() || lock_fd < 0) return false;
  const int global = LockGlobalQuietly(global_lock);
  if (global < 0) return false;
  bool removed = false;
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
    ::unlink(fifo_path.c_str());
    try {
      removed = ::unlink((fifo_path + ".lock").c_str()) == 0;
    } catch (...) {
    }
  }
  ::close(global);
  return removed;
}

int NamedSemaphore::RemoveDeadSemaphores(const std::string& folder, const std::string& global_lock) noexcept {
  // The steps of CreateSemaphoreDirectory and OpenFile without their
  // messages: this runs at library load, before logging exists.
  int removed = 0;
  try {
    if (!ipc::EnsureSharedFolder(folder.c_str())) return 0;
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    while (dirent* entry = ::readdir(dir)) {
      const std::string file = entry->d_name;
      struct stat st;
      // Regular files only: a symbolic link planted in the folder is skipped.
      if (EndsWithLock(file) && ::fstatat(::dirfd(dir), file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode)) {
        names.push_back(file);
      }
    }
    ::closedir(dir);
    for (const std::string& lock_file : names) {
      const std::string fifo_path = folder + "/" + lock_file.substr(0, lock_file.size() - 5);
      const int fd = ipc::OpenSharedFile(folder + "/" + lock_file, O_RDWR | O_NONBLOCK, 0666);
      if (fd < 0) break;  // an error ends the sweep
      if (RemoveIfUnused(fifo_path, fd, global_lock)) ++removed;
      ::close(fd);
    }
  } catch (...) {
    // Any error ends the sweep.
  }
  return removed;
}

}  // namespace rpc
}  // namespace vuri
