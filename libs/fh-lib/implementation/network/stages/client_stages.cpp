#include "libs/fh-lib/implementation/network/stages/client_stages.h"

#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

#include "app/far-hand-client/implementation/events/event_co_awaiter.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "app/far-hand-client/implementation/logging/client_log.h"
#include "base/codecs/encoding.h"
#include "libs/fh-lib/implementation/network/log_excerpt.h"

namespace vuri {
namespace farhand {
namespace {

}  // namespace

std::wstring TurnServerLogText(const TurnServer& server) {
  return Format(L"Hostname: \"%1%\"\nPort: %2%\nRelayType: %3%\n", LogExcerpt(server.hostname),
                static_cast<std::uint64_t>(server.port), static_cast<std::int64_t>(server.relayType));
}

bool AcceptRelayed(const NetworkContext& network, const ConnectionID& from, const ConnectionID& to,
                   const wchar_t* what) {
  const bool toUs = !network.mLocalId.empty() && to == network.mLocalId;
  const bool fromOperator = !network.mRemote || from == network.mRemote->id;
  if (toUs && fromOperator) return true;
  FH_LOG(kWarning, L"Dropping relayed %1% from \"%2%\" to \"%3%\"", what, LogExcerpt(from), LogExcerpt(to));
  return false;
}

namespace Stage {

GetProfileData::GetProfileData(AppContext& context, NetworkContext& network, std::wstring sessionId,
                               std::chrono::steady_clock::duration answerTimeout)
    : StageBase(context, network),
      mSessionId(EncodeString(sessionId, Encoding::UTF8)),
      mAnswerTimer(context, answerTimeout, L"the profile request") {}

void GetProfileData::Do() {
  if (network_.mSelfProfile) return;
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{4});
  mAnswerTimer.Start();
  std::optional<UserProfileData> profile = network_.mServer->RequestProfileData(mSessionId);
  mAnswerTimer.Stop();
  if (!profile) return;
  network_.mSelfProfile = *profile;
  FH_LOG(kInfo, L"PROFILE DATA INFO:\n\tfull name - %1%\n\tcompany name - %2%\n\tphoto link - %3%",
         LogExcerpt(profile->fullName, 512), LogExcerpt(profile->companyName, 512),
         profile->photoLink && !profile->photoLink->empty() ? LogExcerpt(*profile->photoLink, 1024)
                                                             : std::wstring(L"No photo url!"));
  EventQueuer(context_.queue, context_.events)
      .Emit<Events::Network::SelfProfileDataReceived>(Events::Network::SelfProfileDataReceived{std::move(*profile)});
}

GuidJoin::GuidJoin(AppContext& context, NetworkContext& network, std::string guid, bool flag, std::string service)
    : StageBase(context, network), mGuid(std::move(guid)), mJoinFlag(flag), mService(std::move(service)) {}

void GuidJoin::Do() {
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{3});
  FH_LOG(kInfo, L"JOINING GUID...");
  network_.mServer->JoinGuid(mGuid, mJoinFlag, mService);
}

WaitForPeer::WaitForPeer(AppContext& context, NetworkContext& network, PeerConnectionConfiguration configuration)
    : StageBase(context, network), subscriptions_(context.events), mConfiguration(std::move(configuration)) {
  subscriptions_.Connect(std::function<void(const TransmitRequest<ConnectionData>&)>(
      [this](const TransmitRequest<ConnectionData>& request) { OnConnectionData(request); }));
}

void WaitForPeer::OnConnectionData(const TransmitRequest<ConnectionData>& request) {
  // The sender must be the operator that the data name, and the data must
  // be addressed to this client.
  if (request.to != network_.mLocalId || network_.mLocalId.empty() || request.from != request.payload.peer.id) {
    FH_LOG(kWarning, L"Dropping relayed ConnectionData from \"%1%\" to \"%2%\"", LogExcerpt(request.from),
           LogExcerpt(request.to));
    return;
  }
  network_.mConnectionData = request;
  context_.events.Emit<ConnectionDataArrived>();
}

void WaitForPeer::Do() {
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{6});
  FH_LOG(kInfo, L"WAITING FOR PEER CONNECTION...");
  // Kept connection data are taken only while their addressee is still the
  // client's code.
  network_.ForgetConnectionDataForAnotherId();
  if (network_.mConnectionData) {
    FH_LOG(kDebug, L"Peer connection data already comes before");
  } else {
    EventCoAwaiter<ConnectionDataArrived> arrived(context_);
    arrived.Await();
  }
  ConnectionData data = std::move(network_.mConnectionData->payload);
  network_.mConnectionData.reset();
  if (network_.mRemote) {
    network_.mRemote->id = data.peer.id;
    network_.mRemote->profile = data.peer.profile;
  } else {
    network_.mRemote = PeerInfo{data.peer.id, {}, data.peer.profile};
  }
  if (network_.mRemote->profile) {
    EventQueuer(context_.queue, context_.events)
        .Emit<Events::Network::RemoteProfileDataReceived>(
            Events::Network::RemoteProfileDataReceived{*network_.mRemote->profile});
  }
  FH_LOG(kInfo, L"TURN SERVER INFO: \n%1%", TurnServerLogText(data.turnServer));
  mConfiguration.TurnServers.clear();
  // An empty record (no TURN server configured at the server) adds none.
  if (!data.turnServer.hostname.empty()) mConfiguration.TurnServers.push_back(data.turnServer);
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{5});
  FH_LOG(kInfo, L"CREATING PEER...");
  network_.ResetPeer();
  network_.mPeer.emplace(context_, network_.mLocalId, network_.mRemote->id,
                         network_.mServer->GetSignalServerProcessor(), mConfiguration);
  EventQueuer(context_.queue, context_.events)
      .Emit<Events::Network::StartConnection>(Events::Network::StartConnection{network_.mRemote->id});
}

void WaitForPeer::Reset() { network_.ResetPeer(); }


ProcessAuth::ProcessAuth(AppContext& context, NetworkContext& network, std::chrono::steady_clock::duration setUpTimeout,
                         TimerFactory makeTimer)
    : StageBase(context, network),
      subscriptions_(context.events),
      mSetUp(context, L"SetUpTimer", setUpTimeout, [this] { OnSetUpTimeout(); }, std::move(makeTimer)) {
  subscriptions_
      .Connect<Events::Network::Connected>([this](const Events::Network::Connected&) { mSetUp.Stop(); })
      .Connect<Events::Network::StopConnection>([this](const Events::Network::StopConnection&) { mSetUp.Stop(); })
      .Connect<Events::Network::Reconnect>([this](const Events::Network::Reconnect&) { mSetUp.Stop(); });
}

void ProcessAuth::OnSetUpTimeout() {
  FH_LOG(kWarning, L"The session with \"%1%\" did not connect within %2% of the user's permission: ending the attempt",
         network_.mRemote ? LogExcerpt(network_.mRemote->id) : std::wstring(), TimeoutText(mSetUp.Timeout()));
  EventQueuer(context_.queue, context_.events).Emit<Events::Network::StopConnection>();
}

void ProcessAuth::Do() {
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{10});
  FH_LOG(kInfo, L"AUTH REQUEST...");
  EventQueuer(context_.queue, context_.events).Emit<Events::Network::RequireAuthentication>();
  AuthorizationDecision decision = 1;
  {
    EventCoAwaiter<Events::Network::AuthorizationDecision> awaiter(context_);
    try {
      decision = awaiter.Await().decision;
    } catch (const std::exception&) {
      decision = 1;  // no decision is a refusal
    }
  }
  // Only an explicit permission proceeds.
  if (decision != 0) decision = 1;
  network_.mServer->SendConnectionAuth(network_.mLocalId, network_.mRemote->id, ConnectionAuth{decision});
  if (decision != 0) {
    EventQueuer(context_.queue, context_.events).Emit<Events::Network::StopConnection>();
    throw std::runtime_error("AUTH DENIED");
  }
  mSetUp.Start();
  FH_LOG(kInfo, L"AUTH DONE!");
}


void SendProfileData::Do() {
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{17});
  FH_LOG(kInfo, L"Send profile data...");
  network_.mServer->SendProfileData(network_.mLocalId, network_.mRemote->id, network_.mSelfProfile);
  FH_LOG(kInfo, L"Send profile data done!");
}

CreateChannels::CreateChannels(AppContext& context, NetworkContext& network)
    : StageBase(context, network), subscriptions_(context.events) {
  AcceptConnectionReady(context_, network_, subscriptions_);
  // The operator may send as soon as it has the client's ready notice, before
  // the client has the operator's and so before its session's controllers
  // exist: "main" keeps those messages for them.
  network_.mHoldSessionMessages = true;
}

void CreateChannels::Do() {
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{12});
  FH_LOG(kInfo, L"CREATING PEER CHANNELS");
  AwaitChannels<ChannelsOpened>(context_, network_, [this] {
    network_.mPeer->CreateDataChannel(kMainChannelLabel, true);
    network_.mPeer->CreateDataChannel(kDesktopChannelLabel, false);
  });
}

void CreateChannels::Reset() { ResetChannels(network_); }

void AcceptConnectionReady(AppContext& context, NetworkContext& network, EventSubscriptionList& subscriptions) {
  subscriptions.Connect(std::function<void(const TransmitRequest<ConnectionReady>&)>(
      [&context, &network](const TransmitRequest<ConnectionReady>& request) {
        if (!AcceptRelayed(network, request.from, request.to, L"ConnectionReady")) return;
        network.mConnectionReady = true;
        context.events.Emit<CreateChannels::OperatorReady>();
      }));
}

void ResetChannels(NetworkContext& network) {
  network.mDesktopChannel.reset();
  network.mMainChannel.reset();
  network.mConnectionReady = false;
}

}  // namespace Stage
}  // namespace farhand
}  // namespace vuri
