// A data channel of a peer connection: messages (binary or text, each kept
// whole) in both directions, with open/closed/error callbacks and
// back-pressure (buffered amount and a low-threshold callback).
//
// Callbacks run on the library's callback thread, one at a time, in the order
// the events happened. Once the destructor has returned no callback of the
// channel runs; the channel may be destroyed from inside its own callback.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "libs/rtc/common.h"

namespace rtc {

namespace detail {
struct ChannelCore;
class PeerImpl;
}  // namespace detail

class DataChannel {
 public:
  ~DataChannel();  // closes the channel
  DataChannel(const DataChannel&) = delete;
  DataChannel& operator=(const DataChannel&) = delete;

  // Closes the channel (an SCTP stream reset after the messages already
  // sent); the closed callback runs when the peer has closed its side.
  void close();

  // Sends one message. Returns true when it went straight to the transport,
  // false when it waits in the channel's buffer (see bufferedAmount). Throws
  // std::invalid_argument when it is larger than maxMessageSize() and
  // std::runtime_error when the channel is not open.
  bool send(message_variant data);
  bool send(const std::byte* data, size_t size);

  bool isOpen() const;
  bool isClosed() const;
  std::string label() const;
  std::string protocol() const;
  Reliability reliability() const;
  // The SCTP stream of the channel; empty until the transport is up.
  std::optional<uint16_t> id() const;
  // The largest message the peer accepts (from its description).
  size_t maxMessageSize() const;
  // Bytes of messages accepted by send but not yet handed to SCTP.
  size_t bufferedAmount() const;
  // The buffered-amount-low callback runs when the buffered amount falls
  // from above `amount` to `amount` or less.
  void setBufferedAmountLowThreshold(size_t amount);

  void onOpen(std::function<void()> callback);
  void onClosed(std::function<void()> callback);
  void onError(std::function<void(std::string error)> callback);
  // Messages that arrive while no message callback is set are kept and
  // delivered, in order, once one is set.
  void onMessage(std::function<void(binary data)> binaryCallback,
                 std::function<void(std::string data)> stringCallback);
  void onMessage(std::function<void(message_variant data)> callback);
  void onBufferedAmountLow(std::function<void()> callback);

 private:
  friend class detail::PeerImpl;
  DataChannel(std::shared_ptr<detail::ChannelCore> core, std::weak_ptr<detail::PeerImpl> peer);

  std::shared_ptr<detail::ChannelCore> core_;
  std::weak_ptr<detail::PeerImpl> peer_;
};

}  // namespace rtc
