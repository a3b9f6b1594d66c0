#include "base/log/log_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "base/codecs/encoding.h"
#include "base/codecs/utf8_basic.h"

namespace vuri {
namespace log {
namespace detail {
namespace {

namespace fs = std::filesystem;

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
  if (::mkdir(kFolder, 0777) == 0) ::chmod(kFolder, 0777);
  // FNV-1a over the UTF-8 name.
  std::string bytes = PathToUtf8(name);
  std::uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  char file[96];
  std::snprintf(file, sizeof(file), "%s/%016llx.lock", kFolder, static_cast<unsigned long long>(hash));
  const int fd = ::open(file, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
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

bool PathExists(const std::string& path) noexcept {
  std::error_code ec;
  return fs::exists(path, ec) && !ec;
}

bool IsDirectory(const std::string& path) noexcept {
  std::error_code ec;
  return fs::is_directory(path, ec) && !ec;
}

bool FileSize(const std::string& path, std::uint64_t& size) noexcept {
  std::error_code ec;
  const auto value = fs::file_size(path, ec);
  if (ec) return false;
  size = value;
  return true;
}

bool CreateDirs(const std::string& path) noexcept {
  std::error_code ec;
  fs::create_directories(path, ec);
  return IsDirectory(path);
}

bool RemoveFile(const std::string& path) noexcept {
  std::error_code ec;
  fs::remove(path, ec);
  return !ec && !PathExists(path);
}

bool RemoveTree(const std::string& path) noexcept {
  std::error_code ec;
  fs::remove_all(path, ec);
  return !PathExists(path);
}

bool RenameFile(const std::string& from, const std::string& to) noexcept {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

std::vector<std::string> ListEntries(const std::string& folder, EntryType type,
                                     const boost::regex& pattern) noexcept {
  std::vector<std::string> result;
  try {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return result;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code type_ec;
      const bool matches_type = type == EntryType::File ? it->is_regular_file(type_ec)
                                                        : it->is_directory(type_ec);
      if (!matches_type || type_ec) continue;
      std::string path = it->path().generic_string();
      if (boost::regex_match(path, pattern)) result.push_back(std::move(path));
    }
    std::sort(result.begin(), result.end());
  } catch (...) {
  }
  return result;
}

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

std::string ParentOf(const std::string& path) { return fs::path(path).parent_path().string(); }

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

std::string NormalizePath(const std::string& path) {
  return fs::path(path).lexically_normal().generic_string();
}

std::string PathToUtf8(const std::wstring& path) {
  std::string out;
  vuri::detail::AppendUtf8Replacing(StringView(path), out);
  return out;
}

std::wstring PathToWide(const std::string& path) {
  std::wstring out;
  out += DecodeExceptionMessage(BinaryStringView(path.c_str(), path.size()));
  return out;
}

}  // namespace detail
}  // namespace log
}  // namespace vuri
