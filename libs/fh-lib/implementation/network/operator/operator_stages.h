#pragma once

// The operator side of a connection (tools/operator and tests): after
// connecting and registering (server_stages.h), it asks for a client (by an
// identity given to the constructor, by one raised with
// Events::Network::RequestConnection, or by the first identity other than
// its own that the service announces with GuidNotification), sends its
// connection data and creates its peer, waits for the client's consent, for
// the client's profile and for the channels the client opens, then
// completes the ready handshake (ProcessNetwork with an OperatorProcessor,
// which sends nothing by itself).
//
// What the client relays may arrive before the stage that waits for it runs:
// the consent, the profile and the ready notice are kept by handlers that the
// stages subscribe when they are built. Consent fails closed: only the
// decision 0 goes on. Threads: the logic thread only.

#include <string>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/fh-lib/implementation/network/network_context.h"
#include "libs/fh-lib/implementation/network/stages/client_stages.h"

namespace vuri {
namespace farhand {

// The operator's session processor: the messages are sent by its owner.
struct OperatorProcessor {
  OperatorProcessor(AppContext&, FhDataChannelProcessor&, FhDesktopChannel&) {}
};

namespace Stage {

// Asks the service for the client `id` and keeps the answer in mRemote.
// Suspends the stage until the answer arrives.
void RequestConnectionTo(AppContext& context, NetworkContext& network, const std::string& id);

// Waits for the next Events::Network::RequestConnection raised while Do()
// runs and asks for the client it names.
class RequestConnection : public StageBase<RequestConnection> {
 public:
  using StageBase::StageBase;
  void Do();
  void Reset() { network_.mRemote.reset(); }
};

class RequestConnectionById : public StageBase<RequestConnectionById> {
 public:
  RequestConnectionById(AppContext& context, NetworkContext& network, std::string id);
  void Do();
  void Reset() { network_.mRemote.reset(); }

 private:
  std::string mId;
};

// Asks for the first identity other than the own one in the list that the
// service announces (mGuidList). The list is kept from the constructor on,
// so a notification that came before Do() is used without waiting; a list
// that holds nothing but the own identity is cleared and the stage waits for
// the next one.
class RequestConnectionGuid : public StageBase<RequestConnectionGuid> {
 public:
  RequestConnectionGuid(AppContext& context, NetworkContext& network);
  void Do();
  void Reset() { network_.mGuidList.clear(); }

 private:
  void Store(const GuidNotification& notification);

  EventSubscriptionList subscriptions_;
};

// The client's consent to this session. The client may answer before Do()
// runs (the pipeline queues the start of each stage, and CreatePeer builds the
// peer after the client got the connection data), so the relayed
// ConnectionAuth is kept in mConnectionAuth from the constructor on; Do()
// takes a kept one or waits for it. Only a ConnectionAuth that AcceptRelayed
// takes counts.
class WaitForAuth : public StageBase<WaitForAuth> {
 public:
  WaitForAuth(AppContext& context, NetworkContext& network);
  // Anything but the decision 0 stops the connection and throws "AUTH DENIED".
  void Do();
  // Forgets a kept decision.
  void Reset() { network_.mConnectionAuth.reset(); }

 private:
  EventSubscriptionList subscriptions_;
};

class CreatePeer : public StageBase<CreatePeer> {
 public:
  CreatePeer(AppContext& context, NetworkContext& network, PeerConnectionConfiguration configuration);
  void Do();
  // Drops the peer (and the endpoints on its channels) and forgets the
  // client's profile notice.
  void Reset() {
    network_.ResetPeer();
    network_.mRemoteProfileReceived = false;
  }

 private:
  EventSubscriptionList subscriptions_;
  PeerConnectionConfiguration mConfiguration;
};

class WaitProfileData : public StageBase<WaitProfileData> {
 public:
  using StageBase::StageBase;
  void Do();
};

class WaitForChannels : public StageBase<WaitForChannels> {
 public:
  struct ChannelsOpened {};
  WaitForChannels(AppContext& context, NetworkContext& network);
  void Do();
  void Reset();

 private:
  EventSubscriptionList subscriptions_;
};

}  // namespace Stage
}  // namespace farhand
}  // namespace vuri
