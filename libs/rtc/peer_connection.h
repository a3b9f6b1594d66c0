// A WebRTC peer connection for data channels and one H.264 video track in
// either direction: ICE through libnice, DTLS 1.2 through OpenSSL, SCTP
// through usrsctp, SRTP through libsrtp2.
//
// Negotiation is automatic: creating the first data channel makes the
// connection produce its offer; applying a remote offer makes it produce its
// answer. Descriptions and candidates are reported through callbacks for the
// application to relay; remote candidates that arrive before the remote
// description are kept until it does.
//
// Callbacks run on the library's callback thread, one at a time, in the order
// the events happened. Once the destructor has returned no callback of the
// connection runs; it may be destroyed from inside its own callback. The
// connection's network work runs on a GLib main-loop thread that it owns.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "libs/rtc/candidate.h"
#include "libs/rtc/common.h"
#include "libs/rtc/configuration.h"
#include "libs/rtc/data_channel.h"
#include "libs/rtc/description.h"
#include "libs/rtc/video_track.h"

namespace rtc {

namespace detail {
class PeerImpl;
struct PeerCallbacks;
}  // namespace detail

class PeerConnection {
 public:
  enum class State { New = 0, Connecting = 1, Connected = 2, Disconnected = 3, Failed = 4, Closed = 5 };
  enum class GatheringState { New = 0, InProgress = 1, Complete = 2 };

  // Throws std::invalid_argument for a configuration it cannot use (a server
  // address that does not resolve, an empty TURN user name).
  explicit PeerConnection(Configuration config = {});
  ~PeerConnection();
  PeerConnection(const PeerConnection&) = delete;
  PeerConnection& operator=(const PeerConnection&) = delete;

  // Closes the connection and every channel; the state becomes Closed.
  void close();

  State state() const;
  GatheringState gatheringState() const;
  // This side's description with the candidates gathered so far.
  std::optional<Description> localDescription() const;
  std::optional<Description> remoteDescription() const;

  // Applies the peer's offer or answer (a description of type Unspec is
  // taken as an answer when this side has offered, as an offer otherwise).
  // Throws std::logic_error when the type does not fit the negotiation,
  // std::invalid_argument for an answer that does not take the data section.
  // An offer is answered section for section (Description::answerSections);
  // one without a data section is answered with every section refused, and
  // the connection then fails.
  void setRemoteDescription(Description description);
  // Applies one of the peer's candidates; one that arrives before the remote
  // description is kept until it does. A connection takes at most
  // Description::kMaxCandidates of them, as a description holds: later ones
  // are dropped (the first drop logged, cut). A Candidate's own text is
  // bounded (Candidate::kMaxLength).
  void addRemoteCandidate(Candidate candidate);
  // The peer's candidates taken through addRemoteCandidate (kept or applied).
  size_t remoteCandidateCount() const;

  // Creates a channel that this side opens once the connection is up.
  std::shared_ptr<DataChannel> createDataChannel(std::string label, DataChannelInit init = {});

  // Adds the send-only H.264 video track; call it before the first
  // createDataChannel, whose offer then describes the track. One track per
  // connection. Throws std::logic_error after the offer or for a second track,
  // std::invalid_argument for a media id of "0", a payload type outside 96 to
  // 127 or an SSRC of 0.
  std::shared_ptr<VideoTrack> addVideoTrack(VideoTrackInit init = {});

  // The local and remote candidate of the selected pair; false while none.
  bool getSelectedCandidatePair(Candidate* local, Candidate* remote) const;
  // For a relayed local candidate of the selected pair, the transport that
  // reaches the TURN server; Unknown otherwise.
  Candidate::TransportType selectedRelayTransport() const;
  // The largest message the peer accepts.
  size_t remoteMaxMessageSize() const;

  void onStateChange(std::function<void(State state)> callback);
  void onGatheringStateChange(std::function<void(GatheringState state)> callback);
  void onLocalDescription(std::function<void(Description description)> callback);
  void onLocalCandidate(std::function<void(Candidate candidate)> callback);
  // A channel opened by the peer; the callback should keep the pointer.
  void onDataChannel(std::function<void(std::shared_ptr<DataChannel> channel)> callback);
  // A video track that the peer's offer sends to this side (its first video
  // section, when it sends H.264 in packetization mode 1 and this side has
  // no track of its own): called once, before the answer is reported. The
  // callback should keep the pointer; the track opens with the transport.
  void onTrack(std::function<void(std::shared_ptr<VideoTrack> track)> callback);

 private:
  std::shared_ptr<detail::PeerCallbacks> callbacks_;
  std::shared_ptr<detail::PeerImpl> impl_;
};

}  // namespace rtc
