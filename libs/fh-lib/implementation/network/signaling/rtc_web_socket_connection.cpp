#include "libs/fh-lib/implementation/network/signaling/rtc_web_socket_connection.h"

#include <exception>
#include <utility>

#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {

RtcWebSocketConnection::RtcWebSocketConnection(AppContext& context, const std::string& url,
                                               const SignalingSocketSettings& settings)
    : context_(context), poster_(context.queue, context.events) {
  FH_LOG(kTrace, L"RtcWebSocketConnection");
  rtc::WebSocket::Configuration config;
  config.caFile = settings.caFile;
  config.handshakeTimeout = settings.handshakeTimeout;
  config.sendBufferSize = settings.sendBufferSize;
  config.sendStallTimeout = settings.sendStallTimeout;
  config.maxPendingReceive = kMaxPendingReceive;
  config.maxPendingSend = kMaxPendingSend;
  socket_ = std::make_unique<rtc::WebSocket>(config);
  // The callbacks touch only the poster and the queue, which outlive the
  // socket. A message is acknowledged by a closure queued right after its
  // event, so once every handler of the event has run, and only while the
  // wrapper, and so the socket, still exists.
  const RtcWebSocketConnection* self = this;
  EventQueuerLocal* poster = &poster_;
  SafeQueue* queue = &context.queue;
  auto acknowledge = [queue, socket = socket_.get(), alive = std::weak_ptr<bool>(alive_)](std::size_t size) {
    queue->Emplace([socket, alive, size] {
      if (!alive.expired()) socket->acknowledge(size);
    });
  };
  socket_->onOpen([poster, self] { poster->Emit<Open>(self); });
  socket_->onError([poster, self](std::string text) { poster->Emit<Error>(self, std::move(text)); });
  socket_->onClosed([poster, self] { poster->Emit<Closed>(self); });
  socket_->onMessage(
      [poster, self, acknowledge](rtc::binary data) {
        const std::size_t size = data.size();
        poster->Emit<MessageBinary>(self, std::move(data));
        acknowledge(size);
      },
      [poster, self, acknowledge](std::string data) {
        const std::size_t size = data.size();
        poster->Emit<MessageString>(self, std::move(data));
        acknowledge(size);
      });
  try {
    socket_->open(url);
  } catch (const std::exception& e) {
    std::string text = e.what();
    FH_LOG(kTrace, L"RtcWebSocketConnection error: %1%", ExceptionText(e));
    poster_.Emit<Error>(self, std::move(text));
  }
}

RtcWebSocketConnection::~RtcWebSocketConnection() {
  // The socket first: once it is gone no callback can reach the poster.
  socket_.reset();
}

void RtcWebSocketConnection::Send(std::string message) { socket_->send(std::move(message)); }

}  // namespace farhand
}  // namespace vuri
