#include "base/system/write_without_sigpipe.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace vuri {
namespace detail {

ssize_t WriteWithoutSigpipe(int fd, const void* data, std::size_t size) noexcept {
  sigset_t pipe_set;
  sigset_t saved;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  ::pthread_sigmask(SIG_BLOCK, &pipe_set, &saved);
  const ssize_t n = ::write(fd, data, size);
  const int error = errno;
  if (n < 0 && error == EPIPE && !was_pending) {
    // Take back the SIGPIPE this write raised (none when it is ignored).
    sigemptyset(&pending);
    ::sigpending(&pending);
    int taken = 0;
    if (sigismember(&pending, SIGPIPE) == 1) ::sigwait(&pipe_set, &taken);
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  errno = error;
  return n;
}

}  // namespace detail
}  // namespace vuri
