#pragma once

// The first two connection stages.
//
// Stage::ServerConnectReconnect (stage 0, repeatable) opens the connection to
// the signaling server: its Do() returns once the socket is open. On a
// server failure, or a failed registration on the connection
// (RegistrationFailed), it drops the session's peer and channel endpoints,
// then the connection, queues Events::Network::Reconnect
// and, after the reconnect delay (5 s), queues its own Rollback from the
// "ReconnectTimer"; each repeated attempt logs "Reconnect #<n>". Each failed
// attempt logs why, once: "SIGNALING CONNECTION FAILED: <the socket's error>"
// (ERROR), "SIGNALING CONNECTION FAILED: the server refused the registration
// (<code name>)" (ERROR), or "SIGNALING CONNECTION CLOSED BY THE SERVER"
// (WARNING).
//
// Stage::ServerRegister (stage 1) registers and announces the assigned id
// (Events::Network::LocalIdChange). A registration that the server has not
// answered within the answer time-out (30 s) is a failed attempt as well
// ("the server did not answer the registration within 30 s"), so a server
// that takes the connection and never answers does not hold the client
// registering for ever. A registration update rolls back to it;
// the first loss of the peer after a registration stops the connection.
// A server error that answers the registration this stage waits for (a
// SignalingError, or a registration answer whose code is no code, which
// FhServer raises as REGISTER_FAIL) is a failed attempt: it queues
// RegistrationFailed, and stage 0 ends the connection and registers again on
// a new one after the reconnect delay, as after a failed connection. Any
// other server error queues Events::Network::StopConnection, whose
// registration update registers again at once; but a server error that comes
// within the reconnect delay of the last one that stopped the connection is a
// failed attempt too ("the server sent an error right after the
// registration"), so a server that fails every registration as soon as it has
// taken it gets one new registration per reconnect delay, not one per answer.
// RECEIVER_NOT_REGISTERED and SEND_TO_RECEIVER_ERROR after the client has
// relayed a message on the connection are none of these: they answer that
// relay (the receiver has gone, or cannot take it now), never the
// registration. They are logged as "SIGNALING RELAY FAILED: ..." with the
// relay's addressee (WARNING); one that concerns the operator of the current
// attempt ends the attempt as the loss of the peer does (StopConnection,
// once), so that the client registers again on the same connection at once;
// one that comes while the client registers again, or concerns an earlier
// operator, ends nothing. Without a relay on the connection,
// SEND_TO_RECEIVER_ERROR leaves the connection and the registration as they
// are. A new registration forgets kept connection data that were addressed
// to the client's former code (NetworkContext::ForgetConnectionDataForAnotherId).
//
// Threads: the logic thread, except the timer's call (it only queues).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/events/network_events.h"
#include "app/far-hand-client/implementation/gui/sleeper.h"
#include "libs/fh-lib/implementation/network/network_context.h"
#include "libs/fh-lib/implementation/network/stages/deadline.h"

namespace vuri {
namespace farhand {
namespace Stage {

// Queued by ServerRegister when a server error answers its registration.
struct RegistrationFailed {
  enum class Reason {
    Refused,                 // the server's error answered the registration
    ErrorAfterRegistration,  // a second error soon after one that stopped the connection
    Unanswered,              // no answer within the answer time-out
  };
  SignalingErrorType code;
  Reason reason = Reason::Refused;
  // For Unanswered: the time-out that passed and what went unanswered.
  std::chrono::steady_clock::duration waited{};
  const wchar_t* what = L"the registration";
};

// Fails a request to the server that has gone unanswered for a time-out:
// queues RegistrationFailed (Unanswered), a failed attempt of the connection.
// Start() as the request goes out, Stop() once it is answered or given up.
// Logic thread, except the timer's call (it only queues).
class AnswerTimer {
 public:
  static constexpr std::chrono::steady_clock::duration kTimeout = std::chrono::seconds(30);

  // `what` names the request in the log line and must have static lifetime.
  AnswerTimer(AppContext& context, std::chrono::steady_clock::duration timeout, const wchar_t* what);

  void Start() { mDeadline.Start(); }
  void Stop() { mDeadline.Stop(); }

 private:
  Deadline mDeadline;
};

class ServerConnectReconnect {
 public:
  struct Rollback {};
  static constexpr bool Repeatable = true;
  static constexpr std::chrono::steady_clock::duration kReconnectDelay = std::chrono::seconds(5);
  // Makes the "ReconnectTimer"; a test gives one whose firing it controls.
  using TimerFactory = Stage::TimerFactory;

  // `socket`: how the signaling socket connects (the CA file for a wss
  // server). `reconnectDelay`: kReconnectDelay except in tests.
  // `makeTimer`: empty for a plain Sleeper.
  ServerConnectReconnect(AppContext& context, NetworkContext& network, std::string address, std::size_t count,
                         SignalingSocketSettings socket = {},
                         std::chrono::steady_clock::duration reconnectDelay = kReconnectDelay,
                         TimerFactory makeTimer = {});
  ~ServerConnectReconnect();

  void Do();
  void Reset() {}

 private:
  void OnServerError(const FhServer::Error&);
  void OnRegistrationFailed(const RegistrationFailed&);
  // Ends the failed attempt: drops the session and the connection, queues
  // Events::Network::Reconnect and starts the reconnect timer.
  void EndFailedAttempt();
  void OnUpdate();

  AppContext& context_;
  EventSystem& events_;
  EventSubscriptionList subscriptions_;
  std::string mServerAddress;
  SignalingSocketSettings mSocketSettings;
  std::chrono::steady_clock::duration mReconnectDelay;
  TimerFactory mMakeTimer;
  std::size_t mReconnectCount = 0;
  std::unique_ptr<Sleeper> mReconnectTimer;
  bool mReconnectPending = false;
  NetworkContext& network_;
};

class ServerRegister {
 public:
  struct Rollback {};
  static constexpr bool Repeatable = false;
  static constexpr std::chrono::steady_clock::duration kAnswerTimeout = AnswerTimer::kTimeout;

  // `answerTimeout`: kAnswerTimeout except in tests.
  ServerRegister(AppContext& context, NetworkContext& network,
                 std::chrono::steady_clock::duration answerTimeout = kAnswerTimeout);

  void Do();
  // Stops the wait for an answer of a registration that was given up.
  void Reset();

 private:
  // A relayed message of the client was refused (RECEIVER_NOT_REGISTERED or
  // SEND_TO_RECEIVER_ERROR); `relay` is the newest one relayed.
  void OnRelayRefused(SignalingErrorType code, const FhSignalServerProcessor::Relay& relay);

  AppContext& context_;
  EventSystem& events_;
  EventSubscriptionList subscriptions_;
  NetworkContext& network_;
  // True while Do() waits for the registration's answer.
  bool mRegistering = false;
  // Set by the first loss of the peer (or refused relay to it) after a
  // registration.
  bool mStopRequested = false;
  // When a server error after the registration last stopped the connection.
  std::optional<std::chrono::steady_clock::time_point> mLastErrorStop;
  AnswerTimer mAnswerTimer;
};

}  // namespace Stage
}  // namespace farhand
}  // namespace vuri
