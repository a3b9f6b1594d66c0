#pragma once

// A private Xvfb server for one test: started on a display number it picks,
// stopped (by its own process id) when the object goes.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

namespace vuri {
namespace farhand {
namespace testing {

class XvfbDisplay {
 public:
  // The server chooses a free display number itself (-displayfd), so tests
  // running at the same time never race for one.
  XvfbDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd_text = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                          nullptr};
    pid_t pid = 0;
    const bool spawned =
        posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0;
    ::close(fds[1]);
    std::string number;
    if (spawned) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      pollfd poll_fd{fds[0], POLLIN, 0};
      while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || ::poll(&poll_fd, 1, static_cast<int>(left)) <= 0) break;
        char chunk[32];
        const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
        if (got <= 0) break;
        number.append(chunk, static_cast<size_t>(got));
      }
    }
    ::close(fds[0]);
    if (!spawned) return;
    if (number.empty() || number.back() != '\n') {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
      return;
    }
    number.pop_back();
    pid_ = pid;
    name_ = ":" + number;
    ::setenv("DISPLAY", name_.c_str(), 1);
  }
  ~XvfbDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Ok() const { return pid_ > 0; }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
