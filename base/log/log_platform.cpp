#include "base/log/log_platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

#include "base/codecs/encoding.h"
#include "base/codecs/utf8_basic.h"

namespace vuri {
namespace log {
namespace detail {

std::int64_t CurrentProcessId() noexcept { return static_cast<std::int64_t>(::getpid()); }

std::int64_t CurrentThreadId() noexcept {
  thread_local const std::int64_t id = static_cast<std::int64_t>(::syscall(SYS_gettid));
  return id;
}

std::wstring CurrentThreadName() noexcept {
  try {
    char name[64] = {};
    if (::pthread_getname_np(::pthread_self(), name, sizeof(name)) != 0) return std::wstring();
    std::wstring text;
    text += DecodeExceptionMessage(BinaryStringView(name));
    return text;
  } catch (...) {
    return std::wstring();
  }
}

std::uint64_t ProcessMemoryUsage() noexcept {
  // The second field of /proc/self/statm is the resident set in pages.
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[128];
  const ssize_t n = ::read(fd, buffer, sizeof(buffer) - 1);
  ::close(fd);
  if (n <= 0) return 0;
  buffer[n] = '\0';
  unsigned long long size = 0, resident = 0;
  if (std::sscanf(buffer, "%llu %llu", &size, &resident) != 2) return 0;
  const long page = ::sysconf(_SC_PAGESIZE);
  return resident * static_cast<std::uint64_t>(page > 0 ? page : 4096);
}

}  // namespace detail
}  // namespace log
}  // namespace vuri
