#pragma once

// The client's side of the signaling server. FhServer's constructor, called
// inside a stage coroutine, opens the WebSocket and suspends the stage until
// it is open. Requests send a message and suspend until the first message of
// the answer's type; waits suspend until a relayed message arrives; relays
// send at once. Every ObtainConnectionPing is answered by one
// ObtainConnectionPong. A socket error or close raises FhServer::Error, a
// SignalingError is logged ("SIGNALING ERROR: <code name>") and raised as
// FhServer::ServerError; FhServer never reconnects by itself. A registration
// answer whose code is not a plausible code counts as the server's
// REGISTER_FAIL: it is logged, raised as FhServer::ServerError and does not
// complete the registration, like a SignalingError sent instead of it.
//
// No request has a time-out. Destroying an FhServer while a stage waits in
// one of its requests leaves the stage suspended without touching the
// destroyed object; the stage's awaiter unsubscribes when the stage is
// abandoned. Threads: the logic thread only.

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_co_awaiter.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/fh-lib/implementation/network/signaling/connection_processor.h"
#include "libs/fh-lib/implementation/network/signaling/custom_serialization.h"
#include "libs/fh-lib/implementation/network/signaling/rtc_web_socket_connection.h"

namespace vuri {
namespace farhand {

// The longest code that a registration answer may assign; the server's own
// codes are nine digits, its connection identities 36 characters.
constexpr std::size_t kMaxCodeLength = 64;
// A code the client takes from the server: 1 to kMaxCodeLength characters of
// printable ASCII (space included), at least one of them not a space;
// nothing that would have to be escaped, cut or measured at length before it
// is shown, and never a code that shows as nothing (all whitespace).
bool IsPlausibleCode(const std::string& code);

// Owns the socket and, after it, the processor of its frames; remembers the
// newest message it relayed.
class FhSignalServerProcessor {
 public:
  FhSignalServerProcessor(AppContext& context, std::shared_ptr<RtcWebSocketConnection>&& socket)
      : socket_(std::move(socket)), processor_(context, *socket_) {}

  template <class TMessage>
  void Send(TMessage&& message) {
    FH_LOG(kTrace, L"SEND %1%...", ReadableTypeName(typeid(std::decay_t<TMessage>)));
    processor_.Send(std::forward<TMessage>(message));
  }

  template <class TMessage>
  void TransmitMessageToRemote(const ConnectionID& from, const ConnectionID& to, TMessage&& message) {
    FH_LOG(kTrace, L"TRANSMIT TO REMOTE %1%...", ReadableTypeName(typeid(std::decay_t<TMessage>)));
    mLastRelay = Relay{&typeid(std::decay_t<TMessage>), to};
    processor_.Send(TransmitRequest<std::decay_t<TMessage>>{from, to, std::forward<TMessage>(message)});
  }

  // The newest message relayed on this connection: its type and addressee.
  // The server answers a relay it cannot pass on with an error that names
  // neither; this is what such an error is about.
  struct Relay {
    const std::type_info* type;
    ConnectionID to;
  };
  const std::optional<Relay>& LastRelay() const { return mLastRelay; }

  // What the sent messages hold while the server has not taken them; for
  // diagnostics and tests.
  std::size_t PendingSend() const { return socket_->PendingSend(); }

 private:
  std::shared_ptr<RtcWebSocketConnection> socket_;
  ConnectionProcessor<RtcWebSocketConnection, SignalingSerialization> processor_;
  std::optional<Relay> mLastRelay;
};

class FhServer {
 public:
  // A socket error (its text) or close (empty text).
  struct Error {
    std::string text;
  };
  // A SignalingError from the server.
  struct ServerError {
    SignalingErrorType code;
  };

  // Must run inside a stage coroutine: returns once the socket is open.
  FhServer(AppContext& context, const std::string& address, const SignalingSocketSettings& socket = {});
  ~FhServer();
  FhServer(const FhServer&) = delete;
  FhServer& operator=(const FhServer&) = delete;

  // Requests: each suspends the calling stage until the answer arrives.
  // Register returns the first plausible code (IsPlausibleCode) answered.
  ConnectionID Register();
  std::optional<UserProfileData> RequestProfileData(const std::string& sessionId);
  PeerInfo RequestConnection(const std::string& id);
  TurnServer RequestTurnServer();

  // Notifications: sent at once.
  void JoinGuid(const std::string& guid, bool flag, const std::string& service);
  void ConnectedSuccessfullyNotify(const ConnectionID& id, ConnectionType type);
  void SendPong();

  // Relays: sent at once.
  void SendConnectionAuth(const ConnectionID& from, const ConnectionID& to, const ConnectionAuth& decision);
  void SendProfileData(const ConnectionID& from, const ConnectionID& to,
                       const std::optional<UserProfileData>& profile);
  void SendConnectionReady(const ConnectionID& from, const ConnectionID& to);
  void SendConnectionData(const ConnectionID& from, const ConnectionID& to, const PeerInfo& self,
                          const TurnServer& turnServer);

  // Waits for a relayed message: the payload alone.
  ConnectionData WaitForConnectionData();
  ConnectionAuth WaitForConnectionAuth();
  std::optional<UserProfileData> WaitForProfileData();

  FhSignalServerProcessor* GetSignalServerProcessor() { return processor_ ? &*processor_ : nullptr; }

 private:
  template <class TAnswer, class TRequest>
  TAnswer Request(TRequest&& request) {
    EventCoAwaiter<TAnswer> awaiter(context_);
    processor_->Send(std::forward<TRequest>(request));
    return awaiter.Await();
  }

  AppContext& context_;
  EventSubscriptionList subscriptions_;
  std::optional<FhSignalServerProcessor> processor_;
};

}  // namespace farhand
}  // namespace vuri
