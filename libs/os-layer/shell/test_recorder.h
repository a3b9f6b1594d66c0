// Test support: a stand-in opener program that records its arguments, and a
// fresh temporary folder removed with the object.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace oslayer {
namespace shell {
namespace testing {

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/os_layer_shell_test_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A shell script that writes each of its arguments, NUL-terminated, to
// <folder>/argv. The script's own text never evaluates an argument.
class ArgvRecorder {
 public:
  explicit ArgvRecorder(const std::string& folder) : program_(folder + "/opener"), output_(folder + "/argv") {
    std::ofstream script(program_);
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << output_ << "'\n";
    script.close();
    ::chmod(program_.c_str(), 0700);
  }
  const std::string& Program() const { return program_; }
  // The recorded arguments; empty when the program did not run.
  std::vector<std::string> Arguments() const {
    std::ifstream in(output_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string current;
    for (char c : bytes) {
      if (c == '\0') {
        args.push_back(current);
        current.clear();
      } else {
        current.push_back(c);
      }
    }
    return args;
  }

 private:
  std::string program_;
  std::string output_;
};

// The process ids an opener reported as reaped. Callback() may outlive the
// log (the reaping threads are detached).
class ReapLog {
 public:
  std::function<void(pid_t)> Callback() const {
    std::shared_ptr<State> state = state_;
    return [state](pid_t pid) {
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->pids.push_back(pid);
      }
      state->changed.notify_all();
    };
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->pids.size();
  }
  // Waits until `count` programs have been reaped; false after a minute (a
  // guard against a hang, far beyond what any run needs).
  bool WaitForCount(size_t count) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::minutes(1), [&] { return state_->pids.size() >= count; });
  }
  bool WaitFor(pid_t pid) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::minutes(1), [&] {
      return std::find(state_->pids.begin(), state_->pids.end(), pid) != state_->pids.end();
    });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<pid_t> pids;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// An opener program that never ends by itself: it writes its process id to
// <folder>/pid, then waits until Release() writes a line into <folder>/gate.
class BlockingOpener {
 public:
  explicit BlockingOpener(const std::string& folder)
      : program_(folder + "/opener"), pid_file_(folder + "/pid"), gate_(folder + "/gate") {
    ::mkfifo(gate_.c_str(), 0600);
    std::ofstream script(program_);
    script << "#!/bin/sh\necho $$ > '" << pid_file_ << ".new'\nmv '" << pid_file_ << ".new' '" << pid_file_
           << "'\nread line < '" << gate_ << "'\n";
    script.close();
    ::chmod(program_.c_str(), 0700);
  }
  const std::string& Program() const { return program_; }
  // The program's process id once it has written it, else 0.
  pid_t Pid() const {
    std::ifstream in(pid_file_);
    long pid = 0;
    return in >> pid ? static_cast<pid_t>(pid) : 0;
  }
  // Lets the program end (opening the gate waits until the program reads it).
  void Release() {
    const int fd = ::open(gate_.c_str(), O_WRONLY);
    if (fd < 0) return;
    const char line = '\n';
    (void)::write(fd, &line, 1);
    ::close(fd);
  }

 private:
  std::string program_;
  std::string pid_file_;
  std::string gate_;
};

}  // namespace testing
}  // namespace shell
}  // namespace oslayer
