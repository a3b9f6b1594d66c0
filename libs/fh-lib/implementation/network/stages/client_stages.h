#pragma once

// The client's connection stages after registering (indexes 2 to 8 of its
// pipeline; stages 0 and 1 are in server_stages.h):
//   2 GetProfileData   the own profile, once, by the session id
//   3 GuidJoin         join by connection identity
//   4 WaitForPeer      the operator's connection data, then the peer;
//                      data kept from earlier only while still addressed
//                      to the client's code
//   5 ProcessAuth      the user's consent (fails closed); bounds the set-up
//                      that follows a permission (30 s)
//   6 SendProfileData  the own profile to the operator
//   7 CreateChannels   "main" and "desktop_over_dc", their endpoints ("main"
//                      held: it keeps what the operator sends)
//   8 ProcessNetwork   the network processor, the ready handshake, Connected;
//                      then releases "main" behind the closures that
//                      Connected queued (the session's controllers)
//
// Relayed messages are taken only when addressed to the own id and, once the
// operator is known, sent by the operator; the operator's connection data
// only when its sender is the operator it names. Others are dropped with a
// warning.
//
// Threads: the logic thread only (Do() runs in the pipeline's coroutine).

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_co_awaiter.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/events/network_events.h"
#include "libs/fh-lib/implementation/network/network_context.h"
#include "libs/fh-lib/implementation/network/peer/rtc_peer_connection.h"
#include "libs/fh-lib/implementation/network/stages/server_stages.h"
#include "libs/fh-lib/implementation/network/stages/stage_base.h"

namespace vuri {
namespace farhand {

// "Hostname: "h"\nPort: p\nRelayType: t\n": the TURN server without its
// credentials, which never go into a log.
std::wstring TurnServerLogText(const TurnServer& server);

// True when a relayed message from `from` to `to` belongs to this client:
// addressed to the own id and, when the operator is known, sent by it.
// Logs a warning naming `what` otherwise.
bool AcceptRelayed(const NetworkContext& network, const ConnectionID& from, const ConnectionID& to,
                   const wchar_t* what);

namespace Stage {

// Asks the server for the own profile of `sessionId`. An answer that has not
// come within `answerTimeout` (30 s) is a failed attempt of the connection,
// as an unanswered registration is (AnswerTimer).
class GetProfileData : public StageBase<GetProfileData> {
 public:
  GetProfileData(AppContext& context, NetworkContext& network, std::wstring sessionId,
                 std::chrono::steady_clock::duration answerTimeout = AnswerTimer::kTimeout);
  void Do();
  // Stops the wait for an answer that was given up.
  void Reset() { mAnswerTimer.Stop(); }

 private:
  std::string mSessionId;
  AnswerTimer mAnswerTimer;
};

class GuidJoin : public StageBase<GuidJoin> {
 public:
  GuidJoin(AppContext& context, NetworkContext& network, std::string guid, bool flag, std::string service);
  void Do();

 private:
  std::string mGuid;
  bool mJoinFlag;
  std::string mService;
};

class WaitForPeer : public StageBase<WaitForPeer> {
 public:
  // Raised (synchronously) when accepted connection data arrive.
  struct ConnectionDataArrived {};
  WaitForPeer(AppContext& context, NetworkContext& network, PeerConnectionConfiguration configuration);
  void Do();
  // Drops the peer (and the endpoints on its channels).
  void Reset();

 private:
  void OnConnectionData(const TransmitRequest<ConnectionData>& request);

  EventSubscriptionList subscriptions_;
  PeerConnectionConfiguration mConfiguration;
};

// Asks the user's consent. Once the user has allowed the connection its
// set-up is bounded: when the session has not connected
// (Events::Network::Connected) within kSetUpTimeout of the permission, the
// attempt ends as on the loss of the peer (Events::Network::StopConnection,
// logged at WARNING), so that an operator that went away during the set-up
// does not hold the client on a code that nobody can reach. Any end of the
// attempt before that (StopConnection, Reconnect, a rollback) drops the bound.
class ProcessAuth : public StageBase<ProcessAuth> {
 public:
  static constexpr std::chrono::steady_clock::duration kSetUpTimeout = std::chrono::seconds(30);

  // `setUpTimeout`: kSetUpTimeout except in tests; `makeTimer` makes its
  // "SetUpTimer" (empty for a plain Sleeper).
  ProcessAuth(AppContext& context, NetworkContext& network,
              std::chrono::steady_clock::duration setUpTimeout = kSetUpTimeout, TimerFactory makeTimer = {});
  // Only the decision 0 (allowed) goes on; anything else, or no decision,
  // relays the refusal (1), stops the connection and throws "AUTH DENIED".
  void Do();
  // Drops the set-up's bound.
  void Reset() { mSetUp.Stop(); }

 private:
  void OnSetUpTimeout();

  EventSubscriptionList subscriptions_;
  Deadline mSetUp;
};

class SendProfileData : public StageBase<SendProfileData> {
 public:
  using StageBase::StageBase;
  void Do();
};

class CreateChannels : public StageBase<CreateChannels> {
 public:
  struct ChannelsOpened {};
  // Raised (synchronously) when the operator's ConnectionReady is accepted.
  struct OperatorReady {};
  CreateChannels(AppContext& context, NetworkContext& network);
  void Do();
  // Drops both endpoints and forgets the operator's ready notice.
  void Reset();

 private:
  EventSubscriptionList subscriptions_;
};

template <class TProcessor>
class ProcessNetwork : public StageBase<ProcessNetwork<TProcessor>> {
  using Base = StageBase<ProcessNetwork<TProcessor>>;

 public:
  using Base::Base;
  ~ProcessNetwork() { network_.mReleaseEndpointUsers = nullptr; }
  void Do();
  void Reset() {
    network_.mReleaseEndpointUsers = nullptr;
    mProcessor.reset();
  }

 private:
  using Base::context_;
  using Base::network_;
  std::unique_ptr<TProcessor> mProcessor;
};

// Steps of the channel stages of both sides (the client's CreateChannels and
// the operator's WaitForChannels).

// Subscribes, in `subscriptions`, the peer's relayed ConnectionReady: one
// that AcceptRelayed takes sets mConnectionReady and raises
// CreateChannels::OperatorReady, which ProcessNetwork waits for.
void AcceptConnectionReady(AppContext& context, NetworkContext& network, EventSubscriptionList& subscriptions);

// Suspends the calling stage until `network` has taken both channels as they
// open, then raises `Opened`. `open` runs once the wait is set up: the side
// that creates the channels creates them there.
template <class Opened, class Open>
void AwaitChannels(AppContext& context, NetworkContext& network, Open open) {
  EventCoAwaiter<Opened> opened(context);
  EventSubscriptionList local(context.events);
  local.Connect(std::function<void(const RtcDataChannel::Open&)>([&](const RtcDataChannel::Open& channel) {
    if (network.TakeOpenedChannel(context, channel)) context.events.Emit<Opened>();
  }));
  open();
  opened.Await();
}

// Drops both endpoints and forgets the peer's ready notice.
void ResetChannels(NetworkContext& network);

}  // namespace Stage
}  // namespace farhand
}  // namespace vuri

#include "libs/fh-lib/implementation/network/stages/process_network_impl.h"
