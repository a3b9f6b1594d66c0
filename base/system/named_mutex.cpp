#include "base/system/named_mutex.h"

#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/strings/format.h"
#include "base/system/ipc_names.h"
#include "base/system/shared_memory.h"

namespace vuri {

class NamedMutex::NamedMutexImpl {
 public:
  NamedMutexImpl(int fd, sem_t* semaphore, std::int32_t semaphore_state, MutexAcquisitionStatus status)
      : fd_(fd), semaphore_(semaphore), semaphore_state_(semaphore_state), status_(status) {}
  NamedMutexImpl(const NamedMutexImpl&) = delete;
  NamedMutexImpl& operator=(const NamedMutexImpl&) = delete;
  ~NamedMutexImpl() { Release(); }

  MutexAcquisitionStatus Status() const { return status_; }

 private:
  void Release() noexcept {
    if (semaphore_ != SEM_FAILED) {
      // Post before the lock file is closed, so the next holder finds 1.
      if (semaphore_state_ != kNoSemaphore) ::sem_post(semaphore_);
      ::sem_close(semaphore_);
      semaphore_ = SEM_FAILED;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 public:
  static constexpr std::int32_t kTaken = 0;
  static constexpr std::int32_t kWasZero = 1;
  static constexpr std::int32_t kNoSemaphore = 2;

 private:
  int fd_;
  sem_t* semaphore_;
  std::int32_t semaphore_state_;
  MutexAcquisitionStatus status_;
};

namespace {

std::wstring MutexErrorText(int error) {
  char buffer[256];
  const char* message = ::strerror_r(error, buffer, sizeof(buffer));
  return DecodeString(std::string(message), Encoding::UTF8);
}

std::wstring MutexExceptionText(const std::exception& e) {
  return DecodeExceptionMessage(BinaryStringView(e.what()));
}

// True when `fd` is still the file at `path`: a sweep in another process
// may have unlinked the file (and a new one may have taken its place)
// between our open and our flock, and a lock on the orphan excludes nobody.
bool StillAtPath(int fd, const std::string& path) {
  struct stat by_fd;
  struct stat by_path;
  if (::fstat(fd, &by_fd) != 0 || by_fd.st_nlink == 0) return false;
  if (::lstat(path.c_str(), &by_path) != 0) return false;
  return by_fd.st_dev == by_path.st_dev && by_fd.st_ino == by_path.st_ino;
}

// A sweep marks a lock file before it tries the file's flock and keeps the
// mark until it has unlinked the file and let go of it: a shared OFD record
// lock on the first byte, which neither conflicts with flock nor with the
// sweep of another process. A contender that finds the flock taken while
// the mark is there knows the file is about to go, not held by a user.
bool MarkForSweep(int fd) {
  struct flock mark;
  ::memset(&mark, 0, sizeof(mark));
  mark.l_type = F_RDLCK;
  mark.l_whence = SEEK_SET;
  mark.l_start = 0;
  mark.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &mark) == 0;
}

bool MarkedForSweep(int fd) {
  struct flock probe;
  ::memset(&probe, 0, sizeof(probe));
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 1;
  return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

std::unique_ptr<NamedMutex::NamedMutexImpl> TryLockImpl(MutexAcquisitionStatus& status,
                                                        const std::wstring& name, int timeout_ms,
                                                        bool detect, std::wstring* error_text) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto fail = [&](std::wstring text) -> std::unique_ptr<NamedMutex::NamedMutexImpl> {
    if (error_text) *error_text = std::move(text);
    return nullptr;
  };

  ipc::EnsureSharedFolder(ipc::MutexFolder().c_str());
  std::string path;
  try {
    path = ipc::MutexLockFilePath(name);
  } catch (const std::exception& e) {
    return fail(Format(L"Error opening mutex file %1% : %2%", ipc::MutexLockFilePathWide(name), MutexExceptionText(e)));
  }

  for (;;) {
    const int fd = ipc::OpenSharedFile(path, O_RDONLY | O_CREAT, 0777);
    if (fd < 0) {
      const int error = errno;
      return fail(Format(L"Error opening mutex file %1% : %2%", ipc::MutexLockFilePathWide(name), MutexErrorText(error)));
    }
    const int rc = ::flock(fd, timeout_ms >= 0 ? (LOCK_EX | LOCK_NB) : LOCK_EX);
    if (rc != 0) {
      const int error = errno;
      // A sweep holds the free file for a moment and then removes it: the
      // mutex is free, so try again at once, whatever the time-out. The mark
      // is looked at first: a sweep lets go of it only after the unlink,
      // which the link count then shows.
      if (error == EWOULDBLOCK && MarkedForSweep(fd)) {
        ::close(fd);
        std::this_thread::yield();
        continue;
      }
      struct stat st;
      if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        ::close(fd);
        continue;  // swept away while we waited: open the new file at once
      }
      ::close(fd);
      if (error == EWOULDBLOCK) {
        if (timeout_ms > 0) {
          const long long elapsed =
              std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
          if (timeout_ms >= elapsed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
          }
        }
        return fail(L"timeout was reached");
      }
      return fail(Format(L"Error with flock : %1%", MutexErrorText(error)));
    }
    if (!StillAtPath(fd, path)) {
      // Locked an unlinked file: that lock excludes nobody. Start over.
      ::close(fd);
      continue;
    }
    if (!detect) {
      status = MutexAcquisitionStatus::Normal;
      return std::make_unique<NamedMutex::NamedMutexImpl>(fd, SEM_FAILED, NamedMutex::NamedMutexImpl::kNoSemaphore,
                                                          status);
    }
    std::string semaphore_name;
    try {
      semaphore_name = MakeSemaphoreName(name);
    } catch (const std::exception& e) {
      ::close(fd);
      return fail(Format(L"Error opening semaphore %1% (%2%) : %3%", name, std::wstring(), MutexExceptionText(e)));
    }
    sem_t* semaphore = ipc::OpenSharedSemaphore(semaphore_name, 0777, 1);
    int error = 0;
    if (semaphore != SEM_FAILED) {
      if (::sem_trywait(semaphore) == 0) {
        status = MutexAcquisitionStatus::Normal;
        return std::make_unique<NamedMutex::NamedMutexImpl>(fd, semaphore, NamedMutex::NamedMutexImpl::kTaken, status);
      }
      error = errno;
      if (error == EAGAIN) {
        status = MutexAcquisitionStatus::Abandoned;
        return std::make_unique<NamedMutex::NamedMutexImpl>(fd, semaphore, NamedMutex::NamedMutexImpl::kWasZero,
                                                            status);
      }
      ::sem_close(semaphore);
    } else {
      error = errno;
    }
    ::close(fd);
    return fail(Format(L"Error opening semaphore %1% (%2%) : %3%", name,
                       DecodeString(semaphore_name, Encoding::UTF8), MutexErrorText(error)));
  }
}

std::unique_ptr<NamedMutex::NamedMutexImpl> LockOrThrow(const std::wstring& name, int timeout_ms, bool detect) {
  MutexAcquisitionStatus status = MutexAcquisitionStatus::Normal;
  std::wstring error_text;
  auto impl = TryLockImpl(status, name, timeout_ms, detect, &error_text);
  if (!impl) {
    throw Exception(L"Не удалось создать мьютекс с именем \"" + name + L"\". " + error_text);
  }
  return impl;
}

boost::optional<NamedMutex> TryLockOptional(const std::wstring& name, int timeout_ms, bool detect) {
  MutexAcquisitionStatus status = MutexAcquisitionStatus::Normal;
  auto impl = TryLockImpl(status, name, timeout_ms, detect, nullptr);
  if (!impl) return boost::none;
  return NamedMutex(std::move(impl));
}

}  // namespace

NamedMutex::NamedMutex(const std::wstring& name) : impl_(LockOrThrow(name, -1, true)) {}
NamedMutex::NamedMutex(const std::wstring& name, int timeout_ms) : impl_(LockOrThrow(name, timeout_ms, true)) {}
NamedMutex::NamedMutex(const std::wstring& name, bool detect_abandonment)
    : impl_(LockOrThrow(name, -1, detect_abandonment)) {}
NamedMutex::NamedMutex(bool, const std::wstring& name) : impl_(LockOrThrow(name, -1, true)) {}
NamedMutex::NamedMutex(bool, const std::wstring& name, int timeout_ms)
    : impl_(LockOrThrow(name, timeout_ms, true)) {}
NamedMutex::NamedMutex(std::unique_ptr<NamedMutexImpl> impl) : impl_(std::move(impl)) {}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept : impl_(std::move(other.impl_)) {}
NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  impl_.swap(other.impl_);
  return *this;
}
NamedMutex::~NamedMutex() = default;

boost::optional<NamedMutex> NamedMutex::TryLock(const std::wstring& name) { return TryLockOptional(name, 0, true); }
boost::optional<NamedMutex> NamedMutex::TryLock(const std::wstring& name, int timeout_ms) {
  return TryLockOptional(name, timeout_ms, true);
}
boost::optional<NamedMutex> NamedMutex::TryLock(const std::wstring& name, int timeout_ms, bool detect) {
  return TryLockOptional(name, timeout_ms, detect);
}
boost::optional<NamedMutex> NamedMutex::TryLock(bool, const std::wstring& name) {
  return TryLockOptional(name, 0, true);
}
boost::optional<NamedMutex> NamedMutex::TryLock(bool, const std::wstring& name, int timeout_ms) {
  return TryLockOptional(name, timeout_ms, true);
}

MutexAcquisitionStatus NamedMutex::AcquisitionStatus() const {
  return impl_ ? impl_->Status() : MutexAcquisitionStatus::Normal;
}

void SweepMutexFiles() noexcept {
  try {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(ipc::MutexFolder(), ec);
    if (ec) return;
    const std::string prefix = "mt_";
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path& path = it->path();
      std::error_code status_ec;
      if (!fs::is_regular_file(fs::symlink_status(path, status_ec))) continue;
      const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) continue;
      // Without the mark a contender could take our brief hold for a user's.
      if (!MarkForSweep(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        continue;
      }
      // Only unlink what we locked: another sweep may already have replaced it.
      if (StillAtPath(fd, path.string())) {
        ::unlink(path.c_str());
        const std::string file = path.filename().string();
        if (file.compare(0, prefix.size(), prefix) == 0) {
          try {
            const std::string semaphore_name =
                MakeSemaphoreName(DecodeString(file.substr(prefix.size()), Encoding::UTF8));
            sem_t* semaphore = ::sem_open(semaphore_name.c_str(), 0);
            if (semaphore != SEM_FAILED) {
              ::sem_close(semaphore);
              ::sem_unlink(semaphore_name.c_str());
            }
          } catch (...) {
          }
        }
      }
      ::close(fd);
    }
  } catch (...) {
  }
}

namespace {
// Clean up what crashed or finished processes left behind: dead shared
// memory segments first (their guard mutexes leave lock files), then the
// free mutex lock files.
const bool kSweptAtLoad = (CollectSHMGarbage(), SweepMutexFiles(), true);
}  // namespace

}  // namespace vuri
