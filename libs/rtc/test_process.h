// Test helper: a child process that speaks line by line on stdin/stdout.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace rtc::testing {

// A peer in another process, driven through its stdin, with the lines it
// writes to stdout handed to a callback.
class PeerProcess {
 public:
  // Starts the peer; `onLine` is called on a reader thread with each line it
  // writes.
  void Start(std::vector<std::string> args, std::function<void(const std::string&)> onLine) {
    onLine_ = std::move(onLine);
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    reader_ = std::thread([this] { Read(); });
  }
  ~PeerProcess() {
    if (in_ >= 0) close(in_);  // the peer ends when its stdin closes
    if (pid_ > 0) {
      bool ended = false;
      for (int i = 0; i < 500 && !ended; ++i) {
        ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    if (reader_.joinable()) reader_.join();
    if (out_ >= 0) close(out_);
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  void Write(const std::string& line) {
    std::string data = line + "\n";
    std::lock_guard<std::mutex> lock(writeMutex_);
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = write(in_, data.data() + done, data.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

 private:
  void Read() {
    std::string buffer;
    char chunk[4096];
    for (;;) {
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return;
      buffer.append(chunk, static_cast<size_t>(n));
      for (size_t end; (end = buffer.find('\n')) != std::string::npos;) {
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        onLine_(line);
      }
    }
  }

  std::function<void(const std::string&)> onLine_;
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::mutex writeMutex_;
  std::thread reader_;
};

}  // namespace rtc::testing
