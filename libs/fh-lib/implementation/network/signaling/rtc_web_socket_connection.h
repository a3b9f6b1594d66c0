#pragma once

// The signaling WebSocket as events of the client: constructed on the logic
// thread, it starts connecting at once; the socket's open, error, close and
// message notifications (on the library's threads) are queued as the nested
// events below and delivered on the logic thread, never before the
// constructor has returned. Destroying the wrapper closes the socket; its
// events still queued are then dropped ("!!! NOT SENDING THE EVENT ... !!!").
//
// Back-pressure: a received message counts as waiting until the logic
// thread has handled its event; while more than kMaxPendingReceive waits, the
// socket reads nothing more from the server. A sent message, or a pong the
// socket owes for a control ping, waits until the server has taken it; a
// server that lets more than kMaxPendingSend wait (one that sends but never
// reads) fails the connection: Error, then Closed. So does one that takes
// nothing of a write for `sendStallTimeout` (30 s), which is what ends a
// server that floods control pings and never reads: the socket reads nothing
// more until the pong owed is written.
//
// The server's TLS certificate is verified (system store plus `caFile`).
// Threads: constructor, destructor and Send on the logic thread; the wrapper
// may be destroyed inside the dispatch of its own events, and destroying it
// never waits for the network.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "libs/rtc/web_socket.h"

namespace vuri {
namespace farhand {

// How the signaling socket connects.
struct SignalingSocketSettings {
  SignalingSocketSettings() = default;
  // A CA file alone; the rest as by default.
  SignalingSocketSettings(std::string ca) : caFile(std::move(ca)) {}  // NOLINT(google-explicit-constructor)

  // PEM CAs trusted besides the system store (may be empty).
  std::string caFile;
  // Time the server has for the TLS handshake and the answer to the upgrade.
  std::chrono::milliseconds handshakeTimeout = std::chrono::seconds(10);
  // The socket's kernel send buffer; 0: the system's (tests make it small,
  // so that a server that does not read is found after kilobytes).
  std::size_t sendBufferSize = 0;
  // Time a write may wait for the server to take any of it before the
  // connection fails (tests make it short).
  std::chrono::milliseconds sendStallTimeout = std::chrono::seconds(30);
};

class RtcWebSocketConnection {
 public:
  struct Open {
    const RtcWebSocketConnection* source;
  };
  struct Error {
    const RtcWebSocketConnection* source;
    std::string text;
  };
  struct Closed {
    const RtcWebSocketConnection* source;
  };
  struct MessageBinary {
    const RtcWebSocketConnection* source;
    std::vector<std::byte> data;
  };
  struct MessageString {
    const RtcWebSocketConnection* source;
    std::string data;
  };

  // Received data that may wait for the logic thread before reading stops:
  // with messages of at most 4 MiB, at most 5 MiB (and 4096 small messages)
  // are ever held for it, while the largest ordinary signaling message, a
  // session description, is a few kilobytes.
  static constexpr std::size_t kMaxPendingReceive = 1024 * 1024;
  // What the client's messages may hold of memory while the server does not
  // take them: at most 4096 messages, and room for a hundred session
  // descriptions with their candidates (the largest messages the client
  // sends, a few kilobytes each) besides what the socket's own buffers hold.
  static constexpr std::size_t kMaxPendingSend = 1024 * 1024;

  RtcWebSocketConnection(AppContext& context, const std::string& url, const SignalingSocketSettings& settings = {});
  ~RtcWebSocketConnection();
  RtcWebSocketConnection(const RtcWebSocketConnection&) = delete;
  RtcWebSocketConnection& operator=(const RtcWebSocketConnection&) = delete;

  // Sends one text message; throws std::runtime_error when not open. A
  // message past kMaxPendingSend is dropped and the connection fails.
  void Send(std::string message);

  // Received data not yet handled on the logic thread (with the socket's
  // per-message overhead), and whether reading waits for it; for
  // diagnostics and tests, from any thread.
  std::size_t PendingReceive() const { return socket_->pendingReceive(); }
  bool ReceivePaused() const { return socket_->receivePaused(); }
  // Sent data the server has not taken yet (with the per-message overhead).
  std::size_t PendingSend() const { return socket_->pendingSend(); }

 private:
  AppContext& context_;
  EventQueuerLocal poster_;
  // Expires with the wrapper: queued acknowledgements then do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<rtc::WebSocket> socket_;
};

}  // namespace farhand
}  // namespace vuri
