// Back-pressure on received messages, as the WebSocket and the receiving
// video track apply it: the bytes of messages handed to the user and not yet
// acknowledged, each counted with kReceivedMessageOverhead for the closures
// and events it passes through on its way. While more than the limit waits,
// the owner takes nothing more: a WebSocket stops reading (TCP's flow control
// holds the sender back), a track drops packets as a full socket buffer
// would. With no limit nothing is counted. Not part of the library's
// interface; callable from any thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "libs/rtc/common.h"

namespace rtc::detail {

class ReceiveWindow {
 public:
  explicit ReceiveWindow(size_t limit = 0) : limit_(limit) {}

  void setLimit(size_t limit) { limit_ = limit; }
  bool limited() const { return limit_ != 0; }
  // True while more than the limit waits for acknowledgements.
  bool full() const { return limited() && pending_ > limit_; }
  // Counts one message of `size` bytes handed to the user.
  void Take(size_t size) {
    if (limited()) pending_ += size + kReceivedMessageOverhead;
  }
  // One message of `size` bytes was handled.
  void Release(size_t size) {
    if (!limited()) return;
    const size_t charge = size + kReceivedMessageOverhead;
    size_t pending = pending_.load();
    while (!pending_.compare_exchange_weak(pending, pending - std::min(pending, charge))) {
    }
  }
  // Bytes that wait, with their overhead.
  size_t pending() const { return pending_; }

 private:
  std::atomic<size_t> limit_;
  std::atomic<size_t> pending_{0};
};

}  // namespace rtc::detail
