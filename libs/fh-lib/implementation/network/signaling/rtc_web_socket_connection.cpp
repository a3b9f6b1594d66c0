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
  socket_ = std::make_unique<rtc::WebSocket>(config);
  // The callbacks touch only the poster, which outlives the socket.
  const RtcWebSocketConnection* self = this;
  EventQueuerLocal* poster = &poster_;
  socket_->onOpen([poster, self] { poster->Emit<Open>(self); });
  socket_->onError([poster, self](std::string text) { poster->Emit<Error>(self, std::move(text)); });
  socket_->onClosed([poster, self] { poster->Emit<Closed>(self); });
  socket_->onMessage([poster, self](rtc::binary data) { poster->Emit<MessageBinary>(self, std::move(data)); },
                     [poster, self](std::string data) { poster->Emit<MessageString>(self, std::move(data)); });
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
