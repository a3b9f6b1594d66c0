// The state of a data channel shared by its DataChannel object, the queued
// callbacks and the peer connection. Not part of the library's interface.
#pragma once

#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libs/rtc/common.h"
#include "libs/rtc/dispatcher.h"

namespace rtc::detail {

enum class ChannelState { Connecting = 0, Open = 1, Closed = 2 };

// A piece of a message as SCTP handed it over (malloc'd), kept without a copy.
struct SctpBuffer {
  struct Free {
    void operator()(std::byte* p) const { std::free(p); }
  };
  std::unique_ptr<std::byte[], Free> data;
  size_t size = 0;
};

// A channel's state shared by its DataChannel object, the queued callbacks
// and the peer connection.
struct ChannelCore {
  std::string label;
  std::string protocol;
  Reliability reliability;
  std::atomic<int> sid{-1};
  std::atomic<ChannelState> state{ChannelState::Connecting};
  std::atomic<size_t> buffered{0};
  std::atomic<size_t> lowThreshold{0};

  // User callbacks, under guard.mutex.
  CallbackGuard guard;
  std::function<void()> onOpen, onClosed, onBufferedAmountLow;
  std::function<void(std::string)> onError;
  std::function<void(binary)> onBinary;
  std::function<void(std::string)> onText;
  std::deque<message_variant> unread;  // arrived while no message callback was set
  bool openMissed = false;             // opened while no open callback was set

  // Reassembly of a message that SCTP delivers in pieces (loop thread only):
  // the pieces are kept as they came and joined once, at the end of the
  // message, into a buffer of the exact size.
  std::vector<SctpBuffer> pieces;
  size_t assembledSize = 0;
  bool discarding = false;
  bool resetQueued = false;  // our outgoing stream reset is queued (send lock)
  bool createdLocally = false;

  // Queues the user callbacks; callable from any thread.
  void DispatchOpen(std::shared_ptr<ChannelCore> self);
  void DispatchClosed(std::shared_ptr<ChannelCore> self);
  void DispatchError(std::shared_ptr<ChannelCore> self, std::string error);
  void DispatchMessage(std::shared_ptr<ChannelCore> self, message_variant message);
  void DispatchBufferedAmountLow(std::shared_ptr<ChannelCore> self);
  // Delivers `unread` to the message callback; guard.mutex held.
  void DeliverUnread();
};

}  // namespace rtc::detail
