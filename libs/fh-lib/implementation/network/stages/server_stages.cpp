#include "libs/fh-lib/implementation/network/stages/server_stages.h"

#include <stdexcept>
#include <utility>

#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "base/codecs/encoding.h"
#include "libs/fh-lib/implementation/network/log_excerpt.h"

namespace vuri {
namespace farhand {
namespace Stage {

ServerConnectReconnect::ServerConnectReconnect(AppContext& context, NetworkContext& network, std::string address,
                                               std::size_t /*count*/, SignalingSocketSettings socket,
                                               std::chrono::steady_clock::duration reconnectDelay,
                                               TimerFactory makeTimer)
    : context_(context),
      events_(context.events),
      subscriptions_(context.events),
      mServerAddress(std::move(address)),
      mSocketSettings(std::move(socket)),
      mReconnectDelay(reconnectDelay),
      mMakeTimer(std::move(makeTimer)),
      network_(network) {
  if (!mMakeTimer) mMakeTimer = [](std::wstring_view name) { return std::make_unique<Sleeper>(name); };
  FH_LOG(kTrace, L"ServerConnectReconnect::ServerConnectReconnect");
  subscriptions_.Connect<FhServer::Error>([this](const FhServer::Error& e) { OnServerError(e); })
      .Connect<RegistrationFailed>([this](const RegistrationFailed& e) { OnRegistrationFailed(e); })
      .Connect<Events::Network::UpdateRegistration>([this](const Events::Network::UpdateRegistration&) { OnUpdate(); })
      .Connect<Events::Network::RequestConnection>([this](const Events::Network::RequestConnection&) { OnUpdate(); });
}

ServerConnectReconnect::~ServerConnectReconnect() { mReconnectTimer.reset(); }

void ServerConnectReconnect::Do() {
  events_.Emit<Events::Network::Status>(Events::Network::Status{0});
  if (mReconnectCount != 0) {
    events_.Emit<Events::Network::Status>(Events::Network::Status{1});
    FH_LOG(kInfo, L"Reconnect #%1%", static_cast<std::uint64_t>(mReconnectCount));
  }
  FH_LOG(kInfo, L"CONNECTING TO FH...");
  ++mReconnectCount;
  mReconnectPending = false;
  network_.ResetPeer();
  network_.mServer.reset();
  // The constructor returns once the socket is open; mServer is engaged only
  // then (a failure meanwhile finds it empty).
  network_.mServer.emplace(context_, mServerAddress, mSocketSettings);
  mReconnectTimer.reset();
  mReconnectCount = 0;
}

void ServerConnectReconnect::OnServerError(const FhServer::Error& error) {
  if (mReconnectPending) return;
  mReconnectPending = true;
  // Once per failed attempt: the socket reports an error and then the close,
  // or the close alone when the server ended the connection in order.
  if (error.text.empty()) {
    FH_LOG(kWarning, L"SIGNALING CONNECTION CLOSED BY THE SERVER");
  } else {
    FH_LOG(kError, L"SIGNALING CONNECTION FAILED: %1%", DecodeString(error.text, Encoding::UTF8));
  }
  EndFailedAttempt();
}

void ServerConnectReconnect::OnRegistrationFailed(const RegistrationFailed& failure) {
  // Queued by the registration stage: the connection it failed on may be
  // gone by now (its socket failed as well, or a new attempt is opening).
  if (mReconnectPending || !network_.mServer) return;
  mReconnectPending = true;
  const std::string name = SignalingErrorName(failure.code);  // ASCII
  switch (failure.reason) {
    case RegistrationFailed::Reason::Refused:
      FH_LOG(kError, L"SIGNALING CONNECTION FAILED: the server refused the registration (%1%)",
             std::wstring(name.begin(), name.end()));
      break;
    case RegistrationFailed::Reason::ErrorAfterRegistration:
      FH_LOG(kError, L"SIGNALING CONNECTION FAILED: the server sent an error right after the registration (%1%)",
             std::wstring(name.begin(), name.end()));
      break;
    case RegistrationFailed::Reason::Unanswered:
      FH_LOG(kError, L"SIGNALING CONNECTION FAILED: the server did not answer %1% within %2%",
             std::wstring(failure.what), TimeoutText(failure.waited));
      break;
  }
  EndFailedAttempt();
}

void ServerConnectReconnect::EndFailedAttempt() {
  // The session goes before the signaling client that it relays through.
  network_.ResetPeer();
  network_.mServer.reset();
  EventQueuer queuer(context_.queue, context_.events);
  queuer.Emit<Events::Network::Reconnect>();
  mReconnectTimer.reset();
  mReconnectTimer = mMakeTimer(L"ReconnectTimer");
  mReconnectTimer->Run([queuer] { queuer.Emit<Rollback>(); }, mReconnectDelay);
}

void ServerConnectReconnect::OnUpdate() {
  if (network_.mServer) return;
  EventQueuer(context_.queue, context_.events).Emit<Rollback>();
  mReconnectTimer.reset();
  mReconnectCount = 0;
}

AnswerTimer::AnswerTimer(AppContext& context, std::chrono::steady_clock::duration timeout, const wchar_t* what)
    : mDeadline(context, L"AnswerTimer", timeout, [&context, timeout, what] {
        EventQueuer(context.queue, context.events)
            .Emit<RegistrationFailed>(RegistrationFailed{SignalingErrorType::REGISTER_FAIL,
                                                         RegistrationFailed::Reason::Unanswered, timeout, what});
      }) {}

ServerRegister::ServerRegister(AppContext& context, NetworkContext& network,
                               std::chrono::steady_clock::duration answerTimeout)
    : context_(context),
      events_(context.events),
      subscriptions_(context.events),
      network_(network),
      mAnswerTimer(context, answerTimeout, L"the registration") {
  subscriptions_
      .Connect<Events::Network::UpdateRegistration>(
          [this](const Events::Network::UpdateRegistration&) { events_.Emit<Rollback>(); })
      .Connect<FhServer::ServerError>([this](const FhServer::ServerError& e) {
        if (e.code == SignalingErrorType::RECEIVER_NOT_REGISTERED ||
            e.code == SignalingErrorType::SEND_TO_RECEIVER_ERROR) {
          const FhSignalServerProcessor* processor =
              network_.mServer ? network_.mServer->GetSignalServerProcessor() : nullptr;
          if (processor && processor->LastRelay()) {
            OnRelayRefused(e.code, *processor->LastRelay());
            return;
          }
          // Nothing relayed on this connection: a refusal of this kind
          // leaves the connection and the registration as they are.
          if (e.code == SignalingErrorType::SEND_TO_RECEIVER_ERROR) return;
        }
        EventQueuer queuer(context_.queue, context_.events);
        // The error answers the registration: the attempt failed, and stage 0
        // registers again on a new connection after the reconnect delay
        // rather than wait for an answer that will not come. Neither a
        // rollback nor StopConnection (whose registration update would
        // connect again at once) goes out here.
        if (mRegistering) {
          queuer.Emit<RegistrationFailed>(RegistrationFailed{e.code});
          return;
        }
        // The stop registers again at once. Once more within the reconnect
        // delay and the server is failing each registration as it takes it:
        // a failed attempt, so that it is tried again only after the delay.
        const auto now = std::chrono::steady_clock::now();
        if (mLastErrorStop && now - *mLastErrorStop < ServerConnectReconnect::kReconnectDelay) {
          queuer.Emit<RegistrationFailed>(
              RegistrationFailed{e.code, RegistrationFailed::Reason::ErrorAfterRegistration});
          return;
        }
        mLastErrorStop = now;
        queuer.Emit<Events::Network::StopConnection>();
      })
      .Connect<FhPeer::Disconnected>([this](const FhPeer::Disconnected&) {
        if (mStopRequested) return;
        mStopRequested = true;
        EventQueuer(context_.queue, context_.events).Emit<Events::Network::StopConnection>();
      });
}

void ServerRegister::OnRelayRefused(SignalingErrorType code, const FhSignalServerProcessor::Relay& relay) {
  const std::string name = SignalingErrorName(code);  // ASCII
  // The error names neither the message nor its addressee; the client
  // relays to one party at a time, the newest relay's.
  FH_LOG(kWarning, L"SIGNALING RELAY FAILED: the server did not pass on a message relayed to \"%1%\" (%2%); "
         L"the newest relayed: %3%",
         LogExcerpt(relay.to), std::wstring(name.begin(), name.end()), ReadableTypeName(*relay.type));
  // The operator of this attempt has gone, or cannot take what the attempt
  // needs it to have: the attempt ends as on the loss of the peer, once, and
  // the client registers again on this connection. Refusals that come while
  // it registers again, or that concern an earlier operator, end nothing.
  if (mRegistering || mStopRequested || !network_.mRemote || network_.mRemote->id != relay.to) return;
  mStopRequested = true;
  EventQueuer(context_.queue, context_.events).Emit<Events::Network::StopConnection>();
}

void ServerRegister::Reset() {
  // The registration was given up (the connection failed meanwhile).
  mRegistering = false;
  mAnswerTimer.Stop();
}

void ServerRegister::Do() {
  events_.Emit<Events::Network::Status>(Events::Network::Status{2});
  FH_LOG(kInfo, L"REGISTERING...");
  if (!network_.mServer) throw std::runtime_error("NO SIGNALING SERVER CONNECTION");
  struct Flag {
    bool& flag;
    ~Flag() { flag = false; }
  } registering{mRegistering = true};
  mAnswerTimer.Start();
  network_.mLocalId = network_.mServer->Register();
  mAnswerTimer.Stop();
  network_.ForgetConnectionDataForAnotherId();
  events_.Emit<Events::Network::LocalIdChange>(Events::Network::LocalIdChange{network_.mLocalId});
  FH_LOG(kInfo, L"LOCAL ID %1%", DecodeString(network_.mLocalId, Encoding::UTF8));
  mStopRequested = false;
}

}  // namespace Stage
}  // namespace farhand
}  // namespace vuri
