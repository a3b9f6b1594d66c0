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

#include <openssl/evp.h>

#include "libs/rtc/dispatcher.h"
#include "libs/rtc/rtc.h"

namespace rtc::testing {

// Lower-case hex SHA-256 of bytes: large messages are compared and reported
// by their digest.
inline std::string Sha256(const void* data, size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}
template <class Bytes>
std::string Sha256(const Bytes& bytes) {
  return Sha256(bytes.data(), bytes.size());
}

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

// Sizes of the whole-message checks: 0 B to 32 MiB. ThreadSanitizer runs
// (which look for races, not for sizes) leave out the 32 MiB message, which
// takes them minutes on a busy machine; the AddressSanitizer run keeps it.
inline std::vector<size_t> MessageSizes() {
  std::vector<size_t> sizes = {0, 1, 64 * 1024, 512 * 1024, 5 * 1024 * 1024};
#if !defined(__SANITIZE_THREAD__)
  sizes.push_back(32 * 1024 * 1024);
#endif
  return sizes;
}

// Loopback-only configuration with the given largest message.
inline Configuration LoopbackConfig(size_t maxMessageSize = 32 * 1024 * 1024) {
  Configuration config;
  config.bindAddress = "127.0.0.1";
  config.maxMessageSize = maxMessageSize;
  return config;
}

// Relays descriptions and candidates from one connection to the other as
// soon as they appear (trickle), like a signaling server would. Detach() ends
// the relaying; call it before destroying either connection. With
// `largePackets` false the descriptions lose their packet-size line, as
// though each peer were another implementation: the connection then runs on
// the packet size of every real network path, loopback or not.
class Signaling {
 public:
  explicit Signaling(bool largePackets = true) : largePackets_(largePackets) {}

  void Join(PeerConnection& offerer, PeerConnection& answerer) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      offerer_ = &offerer;
      answerer_ = &answerer;
    }
    auto relayed = [this](Description d) {
      if (!largePackets_) d.setMaxPacketSize(0);
      return d;
    };
    offerer.onLocalDescription([this, relayed](Description d) {
      Relay(false, [&](PeerConnection& to) { to.setRemoteDescription(relayed(d)); });
    });
    offerer.onLocalCandidate([this](Candidate c) { Relay(false, [&](PeerConnection& to) { to.addRemoteCandidate(c); }); });
    answerer.onLocalDescription([this, relayed](Description d) {
      Relay(true, [&](PeerConnection& to) { to.setRemoteDescription(relayed(d)); });
    });
    answerer.onLocalCandidate([this](Candidate c) { Relay(true, [&](PeerConnection& to) { to.addRemoteCandidate(c); }); });
  }
  void Detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    offerer_ = answerer_ = nullptr;
  }

 private:
  template <typename Fn>
  void Relay(bool toOfferer, Fn fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    PeerConnection* to = toOfferer ? offerer_ : answerer_;
    if (to) fn(*to);
  }

  const bool largePackets_;
  std::mutex mutex_;
  PeerConnection* offerer_ = nullptr;
  PeerConnection* answerer_ = nullptr;
};

// Waits until every callback queued so far has run (the callback thread runs
// them in order). False on a time-out.
inline bool DrainCallbacks() {
  auto recorder = std::make_shared<Recorder>();
  auto done = std::make_shared<bool>(false);
  detail::Dispatch([recorder, done] { recorder->Update([&] { *done = true; }); });
  return recorder->WaitFor([&] { return *done; });
}

}  // namespace rtc::testing

namespace rtc::testing {

// One signaling line between processes: "D <type> <sdp>" for a description,
// "C <mid> <candidate>" for a candidate; line ends in the text are escaped.
inline std::string EscapeLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

inline std::string UnescapeLine(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char n = text[++i];
      out += n == 'r' ? '\r' : n == 'n' ? '\n' : n;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace rtc::testing
