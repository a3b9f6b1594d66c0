#include "base/system/shared_memory.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <istream>
#include <mutex>
#include <ostream>
#include <utility>
#include <vector>

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/stream.hpp>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/strings/format.h"
#include "base/system/ipc_names.h"
#include "base/system/named_mutex.h"

namespace vuri {
namespace {

const wchar_t kGuardPrefix[] = L"__VURI_SHARED_MEMORY_MUTEX__";

std::wstring SharedMemoryErrorText(int error) {
  char buffer[256];
  return DecodeString(std::string(::strerror_r(error, buffer, sizeof(buffer))), Encoding::UTF8);
}

std::string FolderPath() { return ipc::SharedMemoryFolder(); }

std::string SegmentPath(const std::wstring& escaped) { return FolderPath() + "/" + ipc::ToUtf8Strict(escaped); }

// The outcome of looking for a segment: its descriptor holding a shared
// lock, absent (a dead file is removed on the way), or an error text.
struct Found {
  int fd = -1;
  std::wstring error;
};

Found OpenExistingSHM(const std::wstring& escaped, SharedMemoryAccess access) {
  Found found;
  const std::string path = SegmentPath(escaped);
  const int flags = (access == SharedMemoryAccess::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    const int error = errno;
    if (error != ENOENT) {
      found.error = Format(L"Ошибка при открытии сегмента межпроцессной памяти с именем \"%1%\": %2%", escaped,
                           SharedMemoryErrorText(error));
    }
    return found;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Nobody uses it: remove it while the lock still keeps others out.
    ::unlink(path.c_str());
    ::close(fd);
    return found;
  }
  const int error = errno;
  if (error != EWOULDBLOCK) {
    ::close(fd);
    found.error = Format(
        L"Ошибка при открытии сегмента межпроцессной памяти с именем \"%1%\". Не удалось создать блокировку на файл: %2%",
        escaped, SharedMemoryErrorText(error));
    return found;
  }
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    const int shared_error = errno;
    ::close(fd);
    found.error = Format(L"Ошибка при открытии сегмента межпроцессной памяти с именем \"%1%\". Не удалось создать "
                         L"разделяемую блокировку на файл: %2%",
                         escaped, SharedMemoryErrorText(shared_error));
    return found;
  }
  found.fd = fd;
  return found;
}

// Creates the segment file (it must not exist) holding a shared lock on it.
int CreateSHM(const std::wstring& escaped, SharedMemoryAccess access, unsigned long size) {
  ipc::EnsureSharedFolder(FolderPath().c_str());
  const std::string path = SegmentPath(escaped);
  const int flags = (access == SharedMemoryAccess::ReadOnly ? O_RDONLY : O_RDWR) | O_CREAT | O_EXCL;
  // The mode is set on the file itself: the file-creation mask is not changed.
  const int fd = ipc::OpenSharedFile(path, flags, 0666);
  if (fd < 0) {
    const int error = errno;
    detail::ThrowInternalError(Format(L"Ошибка при создании сегмента межпроцессной памяти с именем \"%1%\": %2%",
                                      escaped, SharedMemoryErrorText(error)),
                               -1);
  }
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    detail::ThrowInternalError(Format(L"Ошибка при создании сегмента межпроцессной памяти с именем \"%1%\". \". Не "
                                      L"удалось создать разделяемую блокировку на файл: %2%",
                                      escaped, SharedMemoryErrorText(error)),
                               -1);
  }
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    ::close(fd);
    detail::ThrowInternalError(Format(L"Ошибка при создании сегмента межпроцессной памяти с именем \"%1%\": %2%",
                                      escaped, SharedMemoryErrorText(error)),
                               -1);
  }
  return fd;
}

// Removes the file when this descriptor's lock is the only one left.
void RemoveIfLast(const std::wstring& escaped, int fd) noexcept {
  try {
    NamedMutex guard(kGuardPrefix + escaped);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(SegmentPath(escaped).c_str());
  } catch (...) {
  }
}

}  // namespace

namespace details {

class UnixSharedMemory {
 public:
  UnixSharedMemory(std::wstring escaped, int fd, SharedMemoryAccess access)
      : escaped_(std::move(escaped)), fd_(fd), access_(access) {}
  UnixSharedMemory(const UnixSharedMemory&) = delete;
  UnixSharedMemory& operator=(const UnixSharedMemory&) = delete;

  ~UnixSharedMemory() {
    RemoveIfLast(escaped_, fd_);
    if (address_) ::munmap(address_, mapped_);
    ::close(fd_);
  }

  void Map() {
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      const int error = errno;
      detail::ThrowInternalError(
          Format(L"Не удалось отобразить сегмент разделяемой памяти \"%1%\": %2%", escaped_, SharedMemoryErrorText(error)), -1);
    }
    if (st.st_size == 0) return;
    const int protection = access_ == SharedMemoryAccess::ReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    void* address = ::mmap(nullptr, static_cast<size_t>(st.st_size), protection, MAP_SHARED, fd_, 0);
    if (address == MAP_FAILED) {
      const int error = errno;
      detail::ThrowInternalError(
          Format(L"Не удалось отобразить сегмент разделяемой памяти \"%1%\": %2%", escaped_, SharedMemoryErrorText(error)), -1);
    }
    address_ = address;
    mapped_ = static_cast<size_t>(st.st_size);
  }

  void* Address() const { return address_; }
  size_t Mapped() const { return mapped_; }

  unsigned long FileSize() const {
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? static_cast<unsigned long>(st.st_size) : 0;
  }

 private:
  std::wstring escaped_;
  int fd_;
  SharedMemoryAccess access_;
  void* address_ = nullptr;
  size_t mapped_ = 0;
};

}  // namespace details

SharedMemory::SharedMemory(SharedMemoryMode mode, const std::wstring& name, SharedMemoryAccess access,
                           unsigned long size)
    : name_(name) {
  if (access != SharedMemoryAccess::ReadOnly) access = SharedMemoryAccess::ReadWrite;
  const std::wstring escaped = EscapeSegmentName(name);
  int fd = -1;
  {
    NamedMutex guard(kGuardPrefix + escaped);
    Found found;
    switch (mode) {
      case SharedMemoryMode::Create:
        found = OpenExistingSHM(escaped, SharedMemoryAccess::ReadOnly);
        if (!found.error.empty()) detail::ThrowInternalError(found.error, -1);
        if (found.fd >= 0) {
          ::close(found.fd);
          throw Exception(-1, L"Не удалось создать сегмент разделяемой памяти памяти с именем \"" + name +
                                  L"\", так как он уже существует");
        }
        fd = CreateSHM(escaped, access, size);
        break;
      case SharedMemoryMode::Open:
        found = OpenExistingSHM(escaped, access);
        if (!found.error.empty()) detail::ThrowInternalError(found.error, -1);
        if (found.fd < 0) {
          throw Exception(-1, L"Сегмент разделяемой памяти памяти с именем \"" + name + L"\" не существует");
        }
        fd = found.fd;
        break;
      case SharedMemoryMode::OpenOrCreate:
        found = OpenExistingSHM(escaped, access);
        if (!found.error.empty()) detail::ThrowInternalError(found.error, -1);
        fd = found.fd >= 0 ? found.fd : CreateSHM(escaped, access, size);
        break;
      default:
        detail::ThrowInternalError(L"Неизвестный режим работы общей памяти", -1);
    }
  }
  impl_ = std::make_unique<details::UnixSharedMemory>(escaped, fd, access);
  impl_->Map();
  if (mode == SharedMemoryMode::Create && impl_->Address()) {
    std::memset(impl_->Address(), 0, std::min<size_t>(size, impl_->Mapped()));
  }
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : name_(std::move(other.name_)), impl_(std::move(other.impl_)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
  name_.swap(other.name_);
  impl_.swap(other.impl_);
  return *this;
}

SharedMemory::~SharedMemory() = default;

void* SharedMemory::Ptr() { return impl_ ? impl_->Address() : nullptr; }
const void* SharedMemory::Ptr() const { return impl_ ? impl_->Address() : nullptr; }
unsigned long SharedMemory::Size() const { return impl_ ? impl_->FileSize() : 0; }
const std::wstring& SharedMemory::Name() const { return name_; }

void CollectSHMGarbage() noexcept {
  try {
    const std::string folder = FolderPath();
    std::vector<std::string> files;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
      const std::string file = entry->d_name;
      struct stat st;
      if (file.compare(0, 9, "vuri_shm_") == 0 &&
          ::fstatat(::dirfd(dir), file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
        files.push_back(file);
      }
    }
    ::closedir(dir);
    for (const std::string& file : files) {
      try {
        const std::wstring escaped = DecodeString(file, Encoding::UTF8);
        Found found;
        {
          NamedMutex guard(kGuardPrefix + escaped);
          found = OpenExistingSHM(escaped, SharedMemoryAccess::ReadOnly);  // removes a dead file
        }
        if (found.fd >= 0) {
          RemoveIfLast(escaped, found.fd);  // a live segment keeps its file
          ::close(found.fd);
        }
      } catch (...) {
      }
    }
  } catch (...) {
  }
}

namespace ipc_cache {
namespace {

constexpr std::uint32_t kHeaderUserBytes = 1048576;

std::mutex& PrefixLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::wstring& PrefixStorage() {
  static std::wstring* prefix = new std::wstring;
  return *prefix;
}

// The data length of a data segment, checked against the segment's size.
std::uint64_t DataLength(const SharedMemory& segment) {
  const unsigned long size = segment.Size();
  std::uint64_t n = 0;
  if (segment.Ptr() && size >= sizeof(n)) std::memcpy(&n, segment.Ptr(), sizeof(n));
  if (!segment.Ptr() || size < sizeof(n) || n > size - sizeof(n)) {
    detail::ThrowInternalError(Format(L"Сегмент разделяемой памяти \"%1%\" повреждён: длина данных %2% при размере %3% байт",
                                      segment.Name(), n, size),
                               -1);
  }
  return n;
}

}  // namespace

void SetGlobalCachePrefix(std::wstring prefix) {
  std::lock_guard<std::mutex> guard(PrefixLock());
  PrefixStorage() = std::move(prefix);
}

std::wstring GlobalCachePrefix() {
  std::lock_guard<std::mutex> guard(PrefixLock());
  return PrefixStorage();
}

SharedMemory CreateHeader(const std::wstring& name) {
  SharedMemory header(SharedMemoryMode::OpenOrCreate, L"header_" + name, SharedMemoryAccess::ReadWrite,
                      kHeaderUserBytes + 4);
  if (header.Ptr() && header.Size() >= 4) std::memcpy(header.Ptr(), &kHeaderUserBytes, sizeof(kHeaderUserBytes));
  return header;
}

std::unique_ptr<SharedMemory> CreateSegment(const std::wstring& key, const char* data, unsigned long n) {
  try {
    auto segment = std::make_unique<SharedMemory>(SharedMemoryMode::Create, key, SharedMemoryAccess::ReadWrite,
                                                  n + sizeof(std::uint64_t));
    const std::uint64_t length = n;
    std::memcpy(segment->Ptr(), &length, sizeof(length));
    if (n > 0) std::memcpy(static_cast<char*>(segment->Ptr()) + sizeof(length), data, n);
    return segment;
  } catch (const std::exception&) {
    detail::ThrowInternalError(Format(L"Не удалось создать сегмент разделяемой памяти с ключем \"%1%\" размером %2% байт.",
                                      key, static_cast<unsigned long long>(n) + sizeof(std::uint64_t)),
                               -1);
  }
}

std::unique_ptr<std::istream> OpenReadChannel(const SharedMemory& segment) {
  const std::uint64_t n = DataLength(segment);
  const char* begin = static_cast<const char*>(segment.Ptr()) + sizeof(std::uint64_t);
  return std::make_unique<boost::iostreams::stream<boost::iostreams::array_source>>(begin, static_cast<size_t>(n));
}

std::unique_ptr<std::ostream> OpenWriteChannel(SharedMemory& segment) {
  const std::uint64_t n = DataLength(segment);
  char* begin = static_cast<char*>(segment.Ptr()) + sizeof(std::uint64_t);
  return std::make_unique<boost::iostreams::stream<boost::iostreams::array_sink>>(begin, static_cast<size_t>(n));
}

std::wstring EscapeKey(std::wstring key) {
  for (wchar_t& c : key) {
    if (c == L'\\' || c == L'/') c = L'_';
  }
  return key;
}

}  // namespace ipc_cache
}  // namespace vuri
