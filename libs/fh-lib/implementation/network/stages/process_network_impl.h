#pragma once

// Stage::ProcessNetwork's body (a template over the processor type).

#include "app/far-hand-client/implementation/events/event_co_awaiter.h"
#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {
namespace Stage {

template <class TProcessor>
void ProcessNetwork<TProcessor>::Do() {
  auto processor = std::make_unique<TProcessor>(context_, *network_.mMainChannel, *network_.mDesktopChannel);
  mProcessor.swap(processor);
  processor.reset();
  // The processor refers to the endpoints: it goes before them when the
  // session is dropped (a signaling failure drops it at once, while encoded
  // packets may still be queued for the processor).
  network_.mReleaseEndpointUsers = [this] { mProcessor.reset(); };
  context_.events.template Emit<Events::Network::Status>(Events::Network::Status{14});
  network_.mServer->SendConnectionReady(network_.mLocalId, network_.mRemote->id);
  if (!network_.mConnectionReady) {
    FH_LOG(kInfo, L"Haven't received ConnectionReady flag, waiting...");
    EventCoAwaiter<CreateChannels::OperatorReady> ready(context_);
    ready.Await();
  }
  network_.mServer->ConnectedSuccessfullyNotify(network_.mLocalId, network_.mPeer->GetConnectionType());
  context_.events.template Emit<Events::Network::Status>(Events::Network::Status{15});
  context_.events.template Emit<Events::Network::Connected>();
  // The handlers of Connected have queued the creation of the session's
  // controllers; what "main" kept until now reaches them after it.
  if (network_.mMainChannel) network_.mMainChannel->ReleaseAfterQueued();
}

}  // namespace Stage
}  // namespace farhand
}  // namespace vuri
