// Test helpers: two peer connections of this process joined by an in-memory
// signaling path, and bounded waits on what their callbacks report.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "libs/rtc/rtc.h"

namespace rtc::testing {

// A thread-safe record of events with bounded waits.
class Recorder {
 public:
  template <typename Fn>
  void Update(Fn fn) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fn();
    }
    cv_.notify_all();
  }
  // Waits until `ready` holds (checked under the lock); false on timeout.
  template <typename Pred>
  bool WaitFor(Pred ready, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, timeout, ready);
  }
  std::mutex& mutex() { return mutex_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};

// Loopback-only configuration with the given largest message.
inline Configuration LoopbackConfig(size_t maxMessageSize = 32 * 1024 * 1024) {
  Configuration config;
  config.bindAddress = "127.0.0.1";
  config.maxMessageSize = maxMessageSize;
  return config;
}

// Relays descriptions and candidates from one connection to the other as
// soon as they appear (trickle), like a signaling server would.
inline void Join(PeerConnection& offerer, PeerConnection& answerer) {
  offerer.onLocalDescription([&answerer](Description d) { answerer.setRemoteDescription(std::move(d)); });
  offerer.onLocalCandidate([&answerer](Candidate c) { answerer.addRemoteCandidate(std::move(c)); });
  answerer.onLocalDescription([&offerer](Description d) { offerer.setRemoteDescription(std::move(d)); });
  answerer.onLocalCandidate([&offerer](Candidate c) { offerer.addRemoteCandidate(std::move(c)); });
}

}  // namespace rtc::testing
