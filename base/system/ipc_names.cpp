#include "base/system/ipc_names.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "base/codecs/encoding.h"
#include "base/codecs/hash.h"
#include "base/strings/allocator.h"

namespace vuri {
namespace ipc {

namespace {

std::mutex& RootLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::string& RootStorage() {
  static std::string* root = new std::string("/tmp");
  return *root;
}

std::string Root() {
  std::lock_guard<std::mutex> guard(RootLock());
  return RootStorage();
}

}  // namespace

std::string MutexFolder() { return Root() + "/.vuri_mtx"; }
std::string SemaphoreFolder() { return Root() + "/.vuri_sem"; }
std::string SemaphoreGlobalLock() { return Root() + "/.vuri_sem_global.lock"; }
std::string PipeFolder() { return Root() + "/.vuri_pipe/"; }
std::string SharedMemoryFolder() { return Root() + "/boost_interprocess"; }

void SetRootForTesting(const std::string& root) {
  std::lock_guard<std::mutex> guard(RootLock());
  RootStorage() = root;
}

std::string ToUtf8Strict(const std::wstring& text) {
  std::string result;
  StlContainerAllocator<std::string> out(result);
  EncodeString<Encoding::UTF8>(out, text.data(), text.size(), ExceptionThrowPolicy{});
  return result;
}

namespace {

std::wstring SlashesToUnderscores(std::wstring text) {
  for (wchar_t& c : text) {
    if (c == L'/') c = L'_';
  }
  return text;
}

}  // namespace

std::wstring MutexLockFilePathWide(const std::wstring& name) {
  const std::string folder = MutexFolder();
  return std::wstring(folder.begin(), folder.end()) + L"/mt_" + SlashesToUnderscores(name);
}

std::string MutexLockFilePath(const std::wstring& name) {
  return ToUtf8Strict(MutexLockFilePathWide(name));
}

std::string SemaphoreFifoPath(const std::wstring& name) {
  return SemaphoreFolder() + "/" + ToUtf8Strict(name);
}

std::string PipeFifoPath(const std::wstring& name) { return PipeFolder() + ToUtf8Strict(name); }

bool EnsureSharedFolder(const char* path) noexcept {
  const int saved = errno;
  ::mkdir(path, 0700);  // the mode is set below, on the folder itself
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    errno = ENOTDIR;
    return false;
  }
  struct stat st;
  const bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  // Only the owner can set the mode; for a folder of another user the call
  // is not made.
  if (ok && (st.st_mode & 07777) != 01777 && st.st_uid == ::geteuid()) ::fchmod(fd, 01777);
  ::close(fd);
  errno = ok ? saved : ENOTDIR;
  return ok;
}

int OpenSharedFile(const std::string& path, int flags, unsigned mode) noexcept {
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return -1;
  if (flags & O_CREAT) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != mode) {
      const int saved = errno;
      ::fchmod(fd, static_cast<mode_t>(mode));
      errno = saved;
    }
  }
  return fd;
}

sem_t* OpenSharedSemaphore(const std::string& name, unsigned mode, unsigned initial_value) noexcept {
  sem_t* semaphore = ::sem_open(name.c_str(), O_CREAT, static_cast<mode_t>(mode), initial_value);
  if (semaphore == SEM_FAILED || name.size() < 2 || name[0] != '/') return semaphore;
  // sem_open creates the semaphore under the file-creation mask; glibc keeps
  // "/x" as the file /dev/shm/sem.x, whose mode is set here.
  const int saved = errno;
  const std::string file = "/dev/shm/sem." + name.substr(1);
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 07777) != mode) {
      ::fchmod(fd, static_cast<mode_t>(mode));
    }
    ::close(fd);
  }
  errno = saved;
  return semaphore;
}

}  // namespace ipc

std::string MakeSemaphoreName(const std::wstring& name) {
  const std::wstring wide = L"/vuri_" + ipc::SlashesToUnderscores(name);
  const std::string utf8 = ipc::ToUtf8Strict(wide);
  constexpr std::size_t kMaxLength = 27;
  if (utf8.size() <= kMaxLength) return utf8;
  std::string hash = ipc::ToUtf8Strict(Hash(wide));
  if (hash.size() >= 29) hash = hash.substr(8, 16);
  const std::size_t keep = hash.size() < kMaxLength ? kMaxLength - hash.size() : 0;
  return utf8.substr(0, keep) + "-" + hash;
}

std::wstring EscapeSegmentName(const std::wstring& name) {
  std::wstring result = L"vuri_shm_";
  for (wchar_t c : name) {
    switch (c) {
      case L'.': result += L"_dot_"; break;
      case L'/': result += L'_'; break;
      case L'\\': result += L"__"; break;
      default: result += c;
    }
  }
  return result;
}

}  // namespace vuri
