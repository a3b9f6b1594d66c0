#pragma once

// The client's peer: one RtcPeerConnection, the session's data channels by
// label, and the relay of descriptions and candidates through the signaling
// server (trickle ICE: each local candidate goes out as soon as it is
// gathered; the operator's answer and candidates are applied as they come).
//
// Raises FhPeer::Connected when the library reports the connected state and
// FhPeer::Disconnected for the disconnected, failed and closed states and for
// every disconnect notice of the operator; subscribers must bear repeats.
//
// Relayed descriptions, candidates and disconnect notices are taken only
// when addressed to the own id and sent by the remote id; others are dropped
// with a warning (the ids cut), as is a description larger than the library
// reads (rtc::Description::kMaxSize). The remote side's candidates, trickled
// one by one before or after its description, take a description's bounds:
// a line of at most rtc::Candidate::kMaxLength bytes, a media id of at most
// rtc::Candidate::kMaxMidLength, and kMaxRemoteCandidates a peer; any other
// is dropped before the library or the log sees it, the first drop logged
// once, cut. Once the library took a remote description, later ones are
// dropped (the first drop logged). No text of the remote side is logged
// whole: a description is logged up to its first 4 KiB. A channel that the remote side opens under a label this
// peer created itself is refused (closed) and never replaces the own one. A
// channel it accepts is announced again with RtcDataChannel::Open once it is
// kept (its first Open may run before that).
//
// A send-only H.264 video track can be added before the first data channel;
// nothing in a session does (video travels on "desktop_over_dc"). A video
// track that the remote side's offer sends is kept by its media id (replacing
// one of the same id) and logged as "Received VideoTrack".
//
// Threads: the logic thread only. The signaling processor must outlive the
// peer (the network context resets the peer before the signaling client).

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/fh-lib/implementation/network/peer/rtc_data_channel.h"
#include "libs/fh-lib/implementation/network/peer/rtc_peer_connection.h"
#include "libs/fh-lib/implementation/network/signaling/fh_server.h"

namespace vuri {
namespace farhand {

class FhPeer {
 public:
  struct Connected {};
  struct Disconnected {};

  // The remote side's candidates a peer takes, as a description holds them.
  static constexpr std::size_t kMaxRemoteCandidates = rtc::Description::kMaxCandidates;

  // Subscribes first, then creates the peer connection (whose exception
  // propagates after the subscriptions are gone).
  FhPeer(AppContext& context, ConnectionID ownId, ConnectionID remoteId, FhSignalServerProcessor* processor,
         const PeerConnectionConfiguration& configuration);
  ~FhPeer();
  FhPeer(const FhPeer&) = delete;
  FhPeer& operator=(const FhPeer&) = delete;

  // Creates and keeps a data channel (replacing one of the same label).
  RtcDataChannel& CreateDataChannel(const std::string& label, bool reliable);
  // Throws std::out_of_range for an unknown label.
  RtcDataChannel& GetDataChannel(const std::string& label);
  // Adds the send-only H.264 track `mid` (payload type 102, SSRC 1, stream
  // "stream1") and keeps it (replacing one of the same media id). Only
  // before the first data channel; the library's exception otherwise.
  RtcVideoTrack& AddVideoTrack(const std::string& mid);
  // Throws std::out_of_range for an unknown media id.
  RtcVideoTrack& GetVideoTrack(const std::string& mid);
  ConnectionType GetConnectionType() const;
  // True when `channel` is one this peer keeps. Endpoints bind only such
  // channels: a refused channel's events may still arrive.
  bool Holds(const RtcDataChannel* channel) const;
  // The remote side's candidates handed to the library, and those dropped
  // past the bounds.
  std::size_t RemoteCandidatesTaken() const { return remoteCandidates_; }
  std::size_t RemoteCandidatesDropped() const { return droppedCandidates_; }

 private:
  void InitConnections();
  void OnState(const RtcState& state);
  void OnLocalDescription(const RtcDescription& description);
  void OnLocalCandidate(const RtcCandidate& candidate);
  void OnRemoteDescription(const TransmitRequest<RtcDescription>& request);
  void OnRemoteCandidate(const TransmitRequest<RtcCandidate>& request);
  void OnDisconnectNotify(const TransmitRequest<DisconnectNotify>& request);
  void OnDataChannel(const std::shared_ptr<RtcDataChannel>& channel);
  void OnVideoTrack(const std::shared_ptr<RtcVideoTrack>& track);
  // True when `from` and `to` are the remote and the own id.
  bool FromRemote(const ConnectionID& from, const ConnectionID& to, const wchar_t* what) const;

  AppContext& context_;
  EventSubscriptionList subscriptions_;
  ConnectionID ownId_;
  ConnectionID remoteId_;
  std::set<std::string> ownLabels_;
  std::map<std::string, std::shared_ptr<RtcDataChannel>> channels_;
  std::map<std::string, std::shared_ptr<RtcVideoTrack>> tracks_;
  FhSignalServerProcessor* processor_;
  std::size_t remoteCandidates_ = 0;
  std::size_t droppedCandidates_ = 0;
  bool remoteDescribed_ = false;
  std::size_t droppedDescriptions_ = 0;
  std::unique_ptr<RtcPeerConnection> connection_;
};

}  // namespace farhand
}  // namespace vuri
