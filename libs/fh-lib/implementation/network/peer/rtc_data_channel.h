#pragma once

// One data channel of the session as events of the client. The library's
// callbacks (on its threads) are queued as the nested events below and
// delivered on the logic thread; payloads are moved, never copied. Send
// hands byte messages to a sender thread of the wrapper's own, so the logic
// thread never waits on the library; messages reach the library in the order
// of the Send calls, and one that the library refuses is dropped silently.
//
// The wrapper keeps no channel state and makes no decision. It is the only
// holder of the library channel: releasing it closes the channel.
//
// Threads: constructed on any thread (a library thread for a channel the
// remote side opens); GetLabel, Send, Close and the destructor on the logic
// thread. The destructor returns after every message given to Send has been
// passed to the library; events still queued for a destroyed wrapper are
// dropped with "!!! NOT SENDING THE EVENT ... !!!".

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "libs/rtc/data_channel.h"

namespace vuri {
namespace farhand {

class RtcDataChannel {
 public:
  struct Open {
    const RtcDataChannel* source;
  };
  struct Closed {
    const RtcDataChannel* source;
  };
  struct Error {
    const RtcDataChannel* source;
    std::string text;
  };
  struct MessageBinary {
    const RtcDataChannel* source;
    std::vector<std::byte> data;
  };
  struct MessageString {
    const RtcDataChannel* source;
    std::string data;
  };

  RtcDataChannel(AppContext& context, std::shared_ptr<rtc::DataChannel> channel);
  ~RtcDataChannel();
  RtcDataChannel(const RtcDataChannel&) = delete;
  RtcDataChannel& operator=(const RtcDataChannel&) = delete;

  // The label the channel was created with ("main", "desktop_over_dc").
  std::string GetLabel() const;
  // Queues `bytes` to go out as one binary message; returns at once.
  void Send(std::vector<std::byte>&& bytes);
  // "Name: "..", Type: "..", Protocol: "..", MaxMessageSize: n".
  std::wstring GetInfo() const;
  // Closes the library channel (used to refuse a channel the remote side
  // opened); the queued sends are still handed to the library.
  void Close();

 private:
  void SenderLoop();

  EventQueuerLocal poster_;
  std::shared_ptr<rtc::DataChannel> channel_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::vector<std::byte>> outgoing_;
  bool closing_ = false;
  std::thread sender_;
};

}  // namespace farhand
}  // namespace vuri
