// The inside of a peer connection: the ICE agent, the DTLS session and the
// SCTP association, run on a GLib main-loop thread of the connection's own.
// Not part of the library's interface. Its parts live one layer a file:
// peer_impl.cpp (lifecycle, loop, state, negotiation), peer_ice.cpp (agent,
// candidates, selected pair, datagrams out), peer_dtls.cpp (handshake,
// timers, records in), peer_sctp.cpp (association, inbox, send path),
// peer_channels.cpp (channels and DCEP), peer_track.cpp (the video track);
// sctp_stack.cpp holds usrsctp's process-wide set-up.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "libs/rtc/certificate.h"
#include "libs/rtc/channel_core.h"
#include "libs/rtc/common.h"
#include "libs/rtc/configuration.h"
#include "libs/rtc/datagram_sender.h"
#include "libs/rtc/description.h"
#include "libs/rtc/dispatcher.h"
#include "libs/rtc/dtls_session.h"
#include "libs/rtc/log.h"
#include "libs/rtc/peer_connection.h"
#include "libs/rtc/track_core.h"

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _NiceAgent NiceAgent;
typedef struct _NiceCandidate NiceCandidate;
struct socket;

namespace rtc::detail {

// Writes a line to the library's log when its level is on.
inline void LogLine(LogLevel level, const std::string& text) {
  if (LogEnabled(level)) Log(level, text);
}

// Tests only: every connection of the process drops this share (per mille)
// of the SCTP packets it sends, as a lossy network would; 0 ends the loss.
void SetSctpPacketLossForTesting(unsigned perMille);
// Tests only: whether usrsctp's timer thread sleeps for want of an SCTP
// socket; the wait returns as soon as it does, false when it still runs
// after `limit`.
bool SctpTimersAtRestForTesting();
bool WaitSctpTimersAtRestForTesting(std::chrono::milliseconds limit);
// Tests only: how many times the timer thread has run usrsctp's timers.
uint64_t SctpTimerTicksForTesting();

// The user callbacks of a peer connection, shared with the queued calls.
struct PeerCallbacks {
  CallbackGuard guard;
  std::function<void(PeerConnection::State)> onStateChange;
  std::function<void(PeerConnection::GatheringState)> onGatheringStateChange;
  std::function<void(Description)> onLocalDescription;
  std::function<void(Candidate)> onLocalCandidate;
  std::function<void(std::shared_ptr<DataChannel>)> onDataChannel;
  std::function<void(std::shared_ptr<VideoTrack>)> onTrack;
};

// Lets usrsctp's callbacks, which may run on its own threads, reach the
// connection only while it lives.
struct SctpSink;

class PeerImpl : public std::enable_shared_from_this<PeerImpl> {
 public:
  using State = PeerConnection::State;
  using GatheringState = PeerConnection::GatheringState;

  PeerImpl(Configuration config, std::shared_ptr<PeerCallbacks> callbacks);
  ~PeerImpl();

  // Stops the loop thread and tears everything down; idempotent. Runs the
  // closed callbacks of the channels. Not on the loop thread.
  void Shutdown(bool reportClosed);

  PeerConnection::State state() const;
  PeerConnection::GatheringState gatheringState() const;
  std::optional<Description> localDescription() const;
  std::optional<Description> remoteDescription() const;
  bool selectedPair(Candidate* local, Candidate* remote) const;
  Candidate::TransportType selectedRelayTransport() const;
  size_t remoteMaxMessageSize() const;
  size_t localMaxMessageSize() const { return localMaxMessageSize_; }

  void SetRemoteDescription(Description description);
  void AddRemoteCandidate(Candidate candidate);
  size_t remoteCandidateCount() const { return trickled_.load(); }
  std::shared_ptr<DataChannel> CreateDataChannel(std::string label, DataChannelInit init);
  std::shared_ptr<VideoTrack> AddVideoTrack(VideoTrackInit init);

  // DataChannel operations (any thread).
  bool Send(const std::shared_ptr<ChannelCore>& core, message_variant message);
  void CloseChannel(const std::shared_ptr<ChannelCore>& core);

  // usrsctp callbacks, reached through the sink.
  // Takes `data` (malloc'd).
  void OnSctpData(uint16_t sid, uint32_t ppid, bool endOfRecord, void* data, size_t size);
  void OnSctpNotification(const void* data, size_t size);
  void OnSctpWritable();
  int OnSctpOutput(const void* data, size_t size);

  // libnice signals, on the loop thread.
  void OnIceCandidate(NiceCandidate* candidate);
  void OnIceGatheringDone();
  void OnIceState(unsigned state);
  void OnIcePair(NiceCandidate* local, NiceCandidate* remote);
  void OnIceReceive(const uint8_t* data, size_t size);
  // Sends datagrams on the selected pair, in one system call where the pair
  // allows. Any thread; called under the DTLS session's lock.
  void SendDatagrams(const iovec* datagrams, size_t count);

 private:
  struct Outgoing {
    std::shared_ptr<ChannelCore> core;  // null for control messages
    uint16_t sid = 0;
    uint32_t ppid = 0;
    bool reset = false;  // an outgoing stream reset, not a message
    binary data;
    std::string text;
    size_t counted = 0;  // bytes counted in the channel's buffered amount
  };
  class HoldScope;
  struct InboxItem {
    enum Kind { Data, Notification, Writable };
    explicit InboxItem(Kind k) : kind(k) {}
    Kind kind;
    uint16_t sid = 0;
    uint32_t ppid = 0;
    bool endOfRecord = false;
    binary bytes;       // a notification
    SctpBuffer piece;   // data
  };

  // Loop thread.
  void Post(std::function<void()> task);
  static int RunPosted(void* self);
  void EnsureAgent(bool controlling);
  // False when an answer is not sent (and the connection failed): its text
  // would pass Description::kMaxSize.
  bool EmitLocalDescription(Description::Type type);
  void Gather();
  void ApplyRemoteDescription(Description description);
  void ApplyRemoteCandidate(const Candidate& candidate);
  void StartDtls();
  void HandleDtlsOutcome(DtlsSession::Outcome& outcome);
  void EndReceiveHold();
  void ScheduleDtlsTimer();
  void StartSctp();
  // Creates, sets up and connects the SCTP socket; sendMutex_ held, inside a
  // call into usrsctp. The reason it failed, or empty.
  std::string OpenSctpSocketLocked(void* address, uint16_t remotePort);
  void ApplyPathMtu();
  void SetPathParamsLocked();  // sendMutex_ held, inside a call into usrsctp, sock_ set
  void ProcessInbox();
  void ScheduleInboxLocked();  // inboxMutex_ held
  void HandleData(InboxItem& item);
  void HandleControl(const std::shared_ptr<ChannelCore>& core, uint16_t sid, const binary& bytes);
  void HandleNotification(const binary& bytes);
  void AssignStreams();
  void ChannelRemotelyClosed(uint16_t sid);
  void SetState(PeerConnection::State state);
  void SetGatheringState(PeerConnection::GatheringState state);
  // Closes every channel and the track and moves to `state`; `level` is
  // Info for an orderly end (the peer closed), Error otherwise.
  void Fail(const std::string& error, PeerConnection::State state, LogLevel level = LogLevel::Error);
  void CloseAllChannels();
  std::shared_ptr<TrackCore> Track() const;
  // For a remote offer: takes the video it sends as a receiving track when
  // it can (reported through onTrack), and gives the video section of the
  // answer (recvonly, or rejected); none when the offer has no video.
  std::optional<Description::Video> AcceptRemoteVideo(const Description& offer);
  // Opens the video track once DTLS is up: a sending one when the answer
  // accepted it, a receiving one always.
  void OpenTrack();
  void CloseTrack();

  // Send path, under sendMutex_.
  bool TrySendLocked(Outgoing& item, std::string* error);
  void FlushLocked();
  void Enqueue(Outgoing item);

  const Configuration config_;
  const size_t localMaxMessageSize_;
  const std::shared_ptr<PeerCallbacks> callbacks_;
  std::shared_ptr<Certificate> certificate_;

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  std::mutex shutdownMutex_;
  bool shutDown_ = false;

  std::mutex postMutex_;
  std::deque<std::function<void()>> posted_;
  bool wakeScheduled_ = false;

  // Loop thread only.
  NiceAgent* agent_ = nullptr;
  unsigned streamId_ = 0;
  std::vector<Candidate> pendingCandidates_;
  std::optional<Description::Video> answerVideo_;  // the video section of this side's answer
  std::unique_ptr<DtlsSession> dtls_;
  bool dtlsClient_ = false;
  bool dtlsStarted_ = false;
  bool iceConnected_ = false;
  bool everConnected_ = false;
  unsigned dtlsTimer_ = 0;
  std::vector<std::shared_ptr<ChannelCore>> unassigned_;  // created here, no stream yet
  std::map<uint16_t, std::shared_ptr<ChannelCore>> channels_;
  bool sctpUp_ = false;
  // The selected pair joins two loopback host addresses and the peer takes
  // large SCTP packets.
  bool loopbackPath_ = false;
  DtlsSession::Outcome received_;  // reused for every datagram
  bool receiveHold_ = false;       // the DTLS session is held until the loop's next pass

  // The selected pair's socket (our duplicate) and the peer's address, when
  // datagrams may go to it directly; null otherwise.
  std::mutex directMutex_;
  std::unique_ptr<DatagramSender> direct_;

  // Read by the getters on any thread.
  mutable std::mutex infoMutex_;
  PeerConnection::State state_ = PeerConnection::State::New;
  PeerConnection::GatheringState gathering_ = PeerConnection::GatheringState::New;
  std::optional<Description> local_;
  std::optional<Description> remote_;
  std::optional<std::pair<Candidate, Candidate>> selected_;
  Candidate::TransportType relayTransport_ = Candidate::TransportType::Unknown;
  std::atomic<size_t> remoteMaxMessageSize_{kDefaultRemoteMaxMessageSize};
  // The peer's trickled candidates taken (at most Description::kMaxCandidates)
  // and dropped past that; any thread.
  std::atomic<size_t> trickled_{0};
  std::atomic<size_t> trickledDropped_{0};
  std::shared_ptr<TrackCore> track_;  // the one video track, if any (either direction)

  // Send path.
  std::mutex sendMutex_;
  struct socket* sock_ = nullptr;
  bool holdsSctpTimers_ = false;  // from StartSctp until the socket is closed
  std::deque<Outgoing> queue_;
  std::shared_ptr<SctpSink> sink_;
  uintptr_t sctpId_ = 0;

  std::mutex inboxMutex_;
  std::deque<InboxItem> inbox_;
  bool inboxScheduled_ = false;
  std::thread::id loopThread_;
};

}  // namespace rtc::detail
