#include "libs/fh-lib/implementation/network/operator/operator_stages.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

#include "app/far-hand-client/implementation/events/event_co_awaiter.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "app/far-hand-client/implementation/logging/client_log.h"
#include "base/codecs/encoding.h"

namespace vuri {
namespace farhand {
namespace Stage {

namespace {

std::wstring WideId(const std::string& id) { return DecodeString(id, Encoding::UTF8); }

void LogGuidList(const std::vector<std::string>& ids) {
  FH_LOG(kInfo, L"GuidNotification:");
  for (const std::string& id : ids) FH_LOG(kInfo, L"\t%1%", WideId(id));
}

}  // namespace

void RequestConnectionTo(AppContext& context, NetworkContext& network, const std::string& id) {
  context.events.Emit<Events::Network::Status>(Events::Network::Status{7});
  if (!network.mServer) throw std::runtime_error("NO SIGNALING SERVER CONNECTION");
  PeerInfo answer = network.mServer->RequestConnection(id);
  if (network.mRemote) {
    network.mRemote->id = answer.id;
    network.mRemote->profile = answer.profile;
  } else {
    network.mRemote = std::move(answer);
  }
}


void RequestConnection::Do() {
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{6});
  FH_LOG(kInfo, L"REQUEST CONNECTION...");
  std::string id;
  {
    EventCoAwaiter<Events::Network::RequestConnection> awaiter(context_);
    id = awaiter.Await().text;
  }
  RequestConnectionTo(context_, network_, id);
}

RequestConnectionById::RequestConnectionById(AppContext& context, NetworkContext& network, std::string id)
    : StageBase(context, network), mId(std::move(id)) {}

void RequestConnectionById::Do() { RequestConnectionTo(context_, network_, mId); }

RequestConnectionGuid::RequestConnectionGuid(AppContext& context, NetworkContext& network)
    : StageBase(context, network), subscriptions_(context.events) {
  subscriptions_.Connect(std::function<void(const GuidNotification&)>(
      [this](const GuidNotification& notification) { Store(notification); }));
}

void RequestConnectionGuid::Store(const GuidNotification& notification) {
  if (&notification.guids != &network_.mGuidList) network_.mGuidList = notification.guids;
  LogGuidList(network_.mGuidList);
}

void RequestConnectionGuid::Do() {
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{6});
  for (;;) {
    if (network_.mGuidList.empty()) {
      FH_LOG(kInfo, L"REQUEST CONNECTION...");
      GuidNotification notification;
      {
        EventCoAwaiter<GuidNotification> awaiter(context_);
        notification = awaiter.Await();
      }
      network_.mGuidList = std::move(notification.guids);
      LogGuidList(network_.mGuidList);
      continue;
    }
    const auto other = std::find_if(network_.mGuidList.begin(), network_.mGuidList.end(),
                                    [this](const std::string& id) { return id != network_.mLocalId; });
    if (other != network_.mGuidList.end()) {
      const std::string id = *other;
      RequestConnectionTo(context_, network_, id);
      return;
    }
    network_.mGuidList.clear();
  }
}


WaitForAuth::WaitForAuth(AppContext& context, NetworkContext& network)
    : StageBase(context, network), subscriptions_(context.events) {
  subscriptions_.Connect(std::function<void(const TransmitRequest<ConnectionAuth>&)>(
      [this](const TransmitRequest<ConnectionAuth>& request) {
        if (!AcceptRelayed(network_, request.from, request.to, L"ConnectionAuth")) return;
        network_.mConnectionAuth = request.payload;
      }));
}

void WaitForAuth::Do() {
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{11});
  FH_LOG(kInfo, L"WAITING FOR AUTHENTICATION...");
  // The handler above runs before the server's awaiter (it was subscribed
  // first), so an accepted decision is kept by the time the wait returns; a
  // relayed decision it refused is waited past.
  while (!network_.mConnectionAuth) network_.mServer->WaitForConnectionAuth();
  const ConnectionAuth auth = *network_.mConnectionAuth;
  network_.mConnectionAuth.reset();
  if (auth.decision != 0) {
    EventQueuer(context_.queue, context_.events).Emit<Events::Network::StopConnection>();
    throw std::runtime_error("AUTH DENIED");
  }
  FH_LOG(kInfo, L"AUTH DONE!");
}

CreatePeer::CreatePeer(AppContext& context, NetworkContext& network, PeerConnectionConfiguration configuration)
    : StageBase(context, network), subscriptions_(context.events), mConfiguration(std::move(configuration)) {
  subscriptions_.Connect(std::function<void(const TransmitRequest<ProfileDataResult>&)>(
      [this](const TransmitRequest<ProfileDataResult>& request) {
        if (!AcceptRelayed(network_, request.from, request.to, L"ProfileDataResult")) return;
        network_.mRemoteProfileReceived = true;
        if (network_.mRemote) network_.mRemote->profile = request.payload.profile;
      }));
}

void CreatePeer::Do() {
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{8});
  FH_LOG(kInfo, L"COLLECTING TURN SERVER INFO...");
  const TurnServer turn = network_.mServer->RequestTurnServer();
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{9});
  FH_LOG(kInfo, L"TURN SERVER INFO: \n%1%", TurnServerLogText(turn));
  FH_LOG(kInfo, L"CONNECTING...");
  // A consent answers the connection data sent here, never an earlier one.
  network_.mConnectionAuth.reset();
  network_.mServer->SendConnectionData(network_.mLocalId, network_.mRemote->id,
                                       PeerInfo{network_.mLocalId, {}, network_.mSelfProfile}, turn);
  mConfiguration.TurnServers.clear();
  if (!turn.hostname.empty()) mConfiguration.TurnServers.push_back(turn);
  FH_LOG(kInfo, L"CREATING PEER...");
  network_.ResetPeer();
  network_.mPeer.emplace(context_, network_.mLocalId, network_.mRemote->id,
                         network_.mServer->GetSignalServerProcessor(), mConfiguration);
  context_.events.Emit<Events::Network::StartConnection>(Events::Network::StartConnection{network_.mRemote->id});
}


void WaitProfileData::Do() {
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{16});
  FH_LOG(kInfo, L"Wait profile data...");
  if (!network_.mRemoteProfileReceived) {
    // The relayed profile is taken by CreatePeer's handler, which checks
    // its sender; wait for it to have been accepted.
    while (!network_.mRemoteProfileReceived) {
      EventCoAwaiter<TransmitRequest<ProfileDataResult>> awaiter(context_);
      awaiter.Await();
    }
  }
  if (network_.mRemote && network_.mRemote->profile) {
    EventQueuer(context_.queue, context_.events)
        .Emit<Events::Network::RemoteProfileDataReceived>(
            Events::Network::RemoteProfileDataReceived{*network_.mRemote->profile});
  }
  FH_LOG(kInfo, L"Wait profile data done!");
}

WaitForChannels::WaitForChannels(AppContext& context, NetworkContext& network)
    : StageBase(context, network), subscriptions_(context.events) {
  AcceptConnectionReady(context_, network_, subscriptions_);
}

void WaitForChannels::Do() {
  context_.events.Emit<Events::Network::Status>(Events::Network::Status{13});
  FH_LOG(kInfo, L"WAITING PEER CHANNELS");
  AwaitChannels<ChannelsOpened>(context_, network_, [] {});
}

void WaitForChannels::Reset() { ResetChannels(network_); }

}  // namespace Stage
}  // namespace farhand
}  // namespace vuri
