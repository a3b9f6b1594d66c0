// Test helper: the local signaling server in a fresh state folder, on free
// ports of 127.0.0.1, with every line it logs kept for the test.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "libs/rtc/test_process.h"

namespace signaling_server::testing {

class LocalServerProcess {
 public:
  // `path`: the server program; `extra`: further options; `launcher`: a
  // program and its options that runs the server in its own process (such
  // as prlimit).
  LocalServerProcess(const std::string& path, std::vector<std::string> extra = {},
                     std::vector<std::string> launcher = {}) {
    char dir[] = "/tmp/signaling-test-XXXXXX";
    if (mkdtemp(dir)) stateDir_ = dir;
    std::vector<std::string> args = launcher;
    args.insert(args.end(), {path, "--state-dir", stateDir_ + "/state"});
    if (extra.empty() || std::find(extra.begin(), extra.end(), "--ping-interval-ms") == extra.end()) {
      args.insert(args.end(), {"--ping-interval-ms", "600000"});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    process_.Start(args, [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
      unsigned ws = 0, wss = 0;
      char ca[4096] = {};
      if (std::sscanf(line.c_str(), "listening ws=%u wss=%u ca=%4095s", &ws, &wss, ca) == 3) {
        ws_ = std::to_string(ws);
        wss_ = std::to_string(wss);
        ca_ = ca;
      }
      cv_.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(60), [this] { return !ws_.empty(); });
  }
  ~LocalServerProcess() {
    Stop();
    if (!stateDir_.empty()) std::filesystem::remove_all(stateDir_);
  }
  // Ends the server at once (connections drop without a close).
  void Stop() { process_.Kill(); }

  std::string Ws() const { return "ws://127.0.0.1:" + ws_ + "/signaling/"; }
  std::string Wss() const { return "wss://127.0.0.1:" + wss_ + "/signaling/"; }
  const std::string& WsPort() const { return ws_; }
  const std::string& WssPort() const { return wss_; }
  const std::string& CaFile() const { return ca_; }
  // The server's process id.
  pid_t Pid() const { return process_.pid(); }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Number of logged lines that start with `prefix` and contain `part`.
  int Count(const std::string& prefix, const std::string& part = {}) {
    int n = 0;
    for (const auto& line : Lines()) n += line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos;
    return n;
  }

 private:
  std::string stateDir_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
  std::string ws_, wss_, ca_;
  // Last, so that it goes first: its reader thread writes the members above.
  rtc::testing::PeerProcess process_;
};

}  // namespace signaling_server::testing
