#include "base/strings/semaphore_sweep.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vuri {
namespace semaphore_sweep {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens (creating when needed) a lock file without following a link and
// gives it mode 0666 through its descriptor.
int OpenLockFile(const std::string& path, int extra_flags) {
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | extra_flags, 0600);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  if (st.st_uid == geteuid() && (st.st_mode & 07777) != 0666) fchmod(fd, 0666);
  return fd;
}

bool EndsWithLock(const std::string& name) {
  static const std::string kSuffix = ".lock";
  return name.size() > kSuffix.size() && name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

// Runs the sweep at library load; errors are ignored.
struct LoadTimeSweep {
  LoadTimeSweep() {
    try {
      RemoveStaleSemaphores(kSemaphoreFolder, kGlobalLockPath);
    } catch (...) {
    }
  }
} g_load_time_sweep;

}  // namespace

bool EnsureSharedFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.get() < 0) return false;
  struct stat st;
  if (fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid == geteuid() && (st.st_mode & 07777) != 01777) return fchmod(dir.get(), 01777) == 0;
  return (st.st_mode & 01777) == 01777 || st.st_uid == geteuid();
}

int RemoveStaleSemaphores(const std::string& folder, const std::string& global_lock) {
  if (!EnsureSharedFolder(folder)) return 0;
  Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.get() < 0) return 0;
  std::vector<std::string> names;
  {
    DIR* d = fdopendir(dup(dir.get()));
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (EndsWithLock(name)) names.push_back(name);
    }
    closedir(d);
  }
  int removed = 0;
  for (const std::string& lock_name : names) {
    struct stat st;
    if (fstatat(dir.get(), lock_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    Fd lock(openat(dir.get(), lock_name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    if (lock.get() < 0) continue;
    Fd global(OpenLockFile(global_lock, O_CREAT));
    if (global.get() < 0 || flock(global.get(), LOCK_EX) != 0) continue;
    if (flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      const std::string name = lock_name.substr(0, lock_name.size() - 5);
      unlinkat(dir.get(), name.c_str(), 0);
      if (unlinkat(dir.get(), lock_name.c_str(), 0) == 0) ++removed;
    }
    // Closing the descriptors releases both locks.
  }
  return removed;
}

}  // namespace semaphore_sweep
}  // namespace vuri
