#pragma once

// A private Xvfb server for one test: started on a free display number,
// stopped (by its own process id) when the object goes.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace vuri {
namespace farhand {
namespace testing {

class XvfbDisplay {
 public:
  XvfbDisplay() {
    for (int number = 400; number < 700 && pid_ <= 0; ++number) {
      if (Exists("/tmp/.X" + std::to_string(number) + "-lock") ||
          Exists("/tmp/.X11-unix/X" + std::to_string(number))) {
        continue;
      }
      const std::string name = ":" + std::to_string(number);
      const char* argv[] = {"Xvfb", name.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", nullptr};
      pid_t pid = 0;
      if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline) {
        if (Exists("/tmp/.X11-unix/X" + std::to_string(number))) {
          pid_ = pid;
          name_ = name;
          ::setenv("DISPLAY", name_.c_str(), 1);
          return;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) break;  // lost the race for this number
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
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
  static bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
