#pragma once

// The connection state that all stages of one pipeline share. Built empty by
// its owner, which hands every stage a reference; the stages emplace and
// reset the members as a connection attempt goes on. Members go in reverse
// order: the channel endpoints before the peer, the peer before the
// signaling client whose processor it relays through. Logic thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "libs/fh-lib/implementation/network/log_excerpt.h"
#include "libs/fh-lib/implementation/network/peer/channel_processors.h"
#include "libs/fh-lib/implementation/network/peer/fh_peer.h"
#include "libs/fh-lib/implementation/network/signaling/fh_server.h"

namespace vuri {
namespace farhand {

struct NetworkContext {
  NetworkContext() = default;
  NetworkContext(const NetworkContext&) = delete;
  NetworkContext& operator=(const NetworkContext&) = delete;

  // Drops the session's endpoints and peer (in this order), leaving the
  // signaling client. Whoever still holds references to the endpoints (the
  // session's processor) lets go of them first, through mReleaseEndpointUsers.
  void ResetPeer() {
    if (mReleaseEndpointUsers) {
      std::function<void()> release = std::move(mReleaseEndpointUsers);
      mReleaseEndpointUsers = nullptr;
      release();
    }
    mDesktopChannel.reset();
    mMainChannel.reset();
    mPeer.reset();
  }

  // Takes a channel of this session's peer that has opened as the session's
  // "main" or "desktop_over_dc" endpoint (one opened again replaces the old
  // one). True once both endpoints are there.
  bool TakeOpenedChannel(AppContext& context, const RtcDataChannel::Open& open) {
    if (!mPeer || !mPeer->Holds(open.source)) return false;
    auto* channel = const_cast<RtcDataChannel*>(open.source);
    if (channel->GetLabel() == kMainChannelLabel) {
      mMainChannel.reset();
      mMainChannel.emplace(context, *channel);
      if (mHoldSessionMessages) mMainChannel->Hold();
    }
    if (channel->GetLabel() == kDesktopChannelLabel) {
      mDesktopChannel.reset();
      mDesktopChannel.emplace(context, *channel);
    }
    return mMainChannel && mDesktopChannel;
  }

  // Forgets kept connection data that is not addressed to the own id: an
  // operator asked for a code that the client no longer holds (it registered
  // anew since), and could never connect. Logged at INFO.
  void ForgetConnectionDataForAnotherId() {
    if (!mConnectionData || mConnectionData->to == mLocalId) return;
    FH_LOG(kInfo, L"Dropping connection data from \"%1%\" kept for \"%2%\": the client's code is now \"%3%\"",
           LogExcerpt(mConnectionData->from), LogExcerpt(mConnectionData->to), LogExcerpt(mLocalId));
    mConnectionData.reset();
  }

  std::optional<FhServer> mServer;
  ConnectionID mLocalId;
  EmptyRecord mReserved;
  std::optional<UserProfileData> mSelfProfile;
  std::optional<FhPeer> mPeer;
  std::optional<PeerInfo> mRemote;
  std::optional<FhDataChannelProcessor> mMainChannel;
  std::optional<FhDesktopChannel> mDesktopChannel;
  // Set by the stage that hands the endpoints to the session's processor;
  // ResetPeer calls it (once) before the endpoints go.
  std::function<void()> mReleaseEndpointUsers;
  bool mConnectionReady = false;
  // Set by the client: its "main" endpoint keeps what the peer sends until
  // ProcessNetwork releases it behind the session's controllers.
  bool mHoldSessionMessages = false;
  bool mRemoteProfileReceived = false;
  // The client's relayed consent, kept by the operator's WaitForAuth from the
  // stage's construction on: it may arrive before that stage runs.
  std::optional<ConnectionAuth> mConnectionAuth;
  // An operator's connection data that the client's WaitForPeer has not
  // taken yet, with its sender and addressee.
  std::optional<TransmitRequest<ConnectionData>> mConnectionData;
  std::vector<std::string> mGuidList;
};

}  // namespace farhand
}  // namespace vuri
