#pragma once

// The session's peer connection as events of the client, and the bridge of
// the library's log into the client's log.
//
// RtcPeerConnection builds the library configuration from a
// PeerConnectionConfiguration (STUN servers, then TURN servers, relay-only
// policy, HTTP proxy, 32 MiB largest message) and creates the library
// connection. Its six notifications arrive on library threads and are queued
// as events for the logic thread: RtcState, RtcGatheringState, RtcDescription
// (local), RtcCandidate (local), std::shared_ptr<RtcDataChannel> (a channel
// the remote side opened), std::shared_ptr<RtcVideoTrack> (a video track the
// remote side's offer sends; its wrapper is built on the library thread, so
// the constructor mutes the receipt trace of the track's message events here,
// on the logic thread). Negotiation is automatic: creating the first data
// channel produces the local offer; a remote offer produces the answer.
//
// Exceptions of the library reach the caller. Threads: constructor,
// destructor and operations on the logic thread. Destroying the wrapper
// destroys the library connection first; events still queued are dropped.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "libs/fh-lib/implementation/network/peer/rtc_data_channel.h"
#include "libs/fh-lib/implementation/network/peer/rtc_video_track.h"
#include "libs/fh-lib/implementation/network/signaling/signaling_messages.h"
#include "libs/platform-utils/proxy_parser.h"
#include "libs/rtc/log.h"
#include "libs/rtc/peer_connection.h"

namespace vuri {
namespace farhand {

struct StunServerInfo {
  std::string host;
  std::uint16_t port = 0;
};

struct PeerConnectionConfiguration {
  std::vector<StunServerInfo> StunServers;
  // TURN servers (host, port, user, password, relay type 0 UDP, 1 TCP, 2 TLS).
  std::vector<TurnServer> TurnServers;
  // The HTTP proxy of the "proxy" option (ProxyParser).
  std::optional<ProxySettings> Proxy;
  bool RelayOnly = false;
  bool StunOnly = false;
  // Host candidates only on this local address (tests: "127.0.0.1").
  std::optional<std::string> BindAddress;
};

enum class RtcState : std::int32_t { New = 0, Connecting = 1, Connected = 2, Disconnected = 3, Failed = 4, Closed = 5 };
enum class RtcGatheringState : std::int32_t { New = 0, InProgress = 1, Complete = 2 };
enum class RtcLogLevel : std::int32_t { None = 0, Fatal = 1, Error = 2, Warning = 3, Info = 4, Debug = 5, Verbose = 6 };

// The library's largest message on a data channel (32 MiB).
constexpr std::size_t kRtcMaxMessageSize = 33554432;

class RtcPeerConnection {
 public:
  // The local and remote candidate of the selected pair.
  struct CandidatePair {
    RtcCandidate local;
    RtcCandidate remote;
  };

  RtcPeerConnection(AppContext& context, const PeerConnectionConfiguration& configuration);
  ~RtcPeerConnection();
  RtcPeerConnection(const RtcPeerConnection&) = delete;
  RtcPeerConnection& operator=(const RtcPeerConnection&) = delete;

  // Reliable: reliable and ordered; otherwise unordered with at most one
  // retransmission.
  std::shared_ptr<RtcDataChannel> CreateDataChannel(const std::string& label, bool reliable);
  // Adds the send-only H.264 video track `name` (its media id, CNAME and
  // track id) with this RTP payload type, SSRC and media stream id. Only
  // before the first data channel, whose offer then describes the track;
  // the library's exception otherwise.
  std::shared_ptr<RtcVideoTrack> AddVideoTrack(const std::string& name, std::uint8_t payloadType, std::uint32_t ssrc,
                                               const std::string& streamId);
  void SetRemoteDescription(const RtcDescription& description);
  void AddRemoteCandidate(const RtcCandidate& candidate);
  std::optional<CandidatePair> GetSelectedCandidatePair() const;
  ConnectionType GetConnectionType() const;
  RtcDescription GetLocalDescription() const;

  // The library configuration that a PeerConnectionConfiguration gives
  // (logs the DEBUG lines of the settings it applies).
  static rtc::Configuration MakeConfiguration(const PeerConnectionConfiguration& configuration);

 private:
  AppContext& context_;
  std::unique_ptr<EventQueuerLocal> poster_;
  std::unique_ptr<rtc::PeerConnection> connection_;
};

// Installs the library's logger at `level`: every line it writes goes to the
// client's log as "<LEVEL> <text>" (NONE, FATAL, ERROR, WARNING, INFO, DEBUG,
// VERB). Any thread.
void SetRtcLogLevel(RtcLogLevel level);
// The bridge's line handler (a library level outside 0..6 writes nothing).
void WriteRtcLogLine(std::int32_t level, const std::string& text);

}  // namespace farhand
}  // namespace vuri
