// What waits to be sent on one connection of the local signaling server:
// whole messages in the order given, bounded in number and in bytes, so that a
// party that sends requests and never reads the answers cannot make the
// server keep them without end. A message that would pass either bound is
// refused, and the server then closes the connection (main.cpp): a party that
// does not take what it is sent cannot be served.
//
// Used on the server's one I/O thread.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>

namespace signaling_server {

class Outbox {
 public:
  // Far more than a party that reads ever has waiting: the server answers
  // each message with at most one, and sends a ping every few seconds.
  static constexpr std::size_t kMaxMessages = 4096;
  // Twice the largest message the server reads (kMaxMessageBytes), which it
  // may relay verbatim, so that an empty outbox always takes one.
  static constexpr std::size_t kMaxMessageBytes = 4 * 1024 * 1024;
  static constexpr std::size_t kMaxBytes = 2 * kMaxMessageBytes;

  // Appends `text`; false, and nothing changes, when the outbox would then
  // hold more than kMaxMessages messages or kMaxBytes bytes.
  bool Push(std::string text) {
    if (messages_.size() >= kMaxMessages || text.size() > kMaxBytes - bytes_) return false;
    bytes_ += text.size();
    messages_.push_back(std::move(text));
    return true;
  }
  // The oldest message; it stays, and counts, until Pop (while it is being
  // written). Only when not empty.
  const std::string& Front() const { return messages_.front(); }
  void Pop() {
    bytes_ -= messages_.front().size();
    messages_.pop_front();
  }
  void Clear() {
    messages_.clear();
    bytes_ = 0;
  }

  bool empty() const { return messages_.empty(); }
  std::size_t size() const { return messages_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  std::deque<std::string> messages_;
  std::size_t bytes_ = 0;
};

}  // namespace signaling_server
