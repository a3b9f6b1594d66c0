#include "libs/rtc/peer_impl.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>
#include <nice/agent.h>
#include <usrsctp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <shared_mutex>
#include <stdexcept>

#include "libs/rtc/datagram_sender.h"
#include "libs/rtc/dcep.h"
#include "libs/rtc/log.h"
#include "libs/rtc/sctp_checksum.h"

static_assert(rtc::detail::DtlsSession::kMaxHeld <= rtc::detail::DatagramSender::kMaxBatch,
              "a held batch leaves in one call");

namespace rtc::detail {

void KeepTsanSuppressions();  // tsan_glib.cpp

struct SctpSink {
  std::mutex mutex;
  PeerImpl* impl = nullptr;  // null once the connection is going
};

namespace {

using State = PeerConnection::State;
using GatheringState = PeerConnection::GatheringState;

constexpr uint16_t kSctpPort = 5000;
constexpr uint16_t kStreams = 1024;
constexpr uint32_t kSctpMtu = 1200;
// Between two loopback addresses no packet crosses a link, and the loopback
// interface carries datagrams of 64 KiB: SCTP packets then fill one DTLS
// record (at most 16 KiB of plain text, headers included), which cuts the
// packets, records, system calls and acknowledgements per byte more than
// tenfold.
// Peers of this library say so in their descriptions (a=x-max-packet-size,
// the DTLS plain-text limit); other implementations keep the usual size.
constexpr uint32_t kLoopbackSctpMtu = 16000;
constexpr size_t kMaxPacketInRecord = 16384;

void LogLine(LogLevel level, const std::string& text) {
  if (LogEnabled(level)) Log(level, text);
}

// usrsctp is set up once per process; connections reach it through numbered
// sinks, so that a callback for a connection that is gone finds nothing.
class SinkRegistry {
 public:
  static SinkRegistry& Get() {
    static SinkRegistry* registry = new SinkRegistry;
    return *registry;
  }
  uintptr_t Add(std::shared_ptr<SctpSink> sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    uintptr_t id = ++next_;
    sinks_[id] = std::move(sink);
    return id;
  }
  void Remove(uintptr_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    sinks_.erase(id);
  }
  std::shared_ptr<SctpSink> Find(uintptr_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sinks_.find(id);
    return it == sinks_.end() ? nullptr : it->second;
  }

 private:
  std::mutex mutex_;
  uintptr_t next_ = 0;
  std::map<uintptr_t, std::shared_ptr<SctpSink>> sinks_;
};

// The share of outgoing SCTP packets, per mille, that the tests have dropped
// (SetSctpPacketLossForTesting), and the packets counted for it.
std::atomic<unsigned> gLossPerMille{0};
std::atomic<uint64_t> gLossCounter{0};

// True when the tests' packet loss takes this packet: a fixed scatter of the
// packets' running count, without a pattern the transport would follow.
bool LostForTesting() {
  unsigned loss = gLossPerMille.load(std::memory_order_relaxed);
  if (loss == 0) return false;
  uint64_t x = gLossCounter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  return x % 1000 < loss;
}

int SctpOutput(void* addr, void* buffer, size_t length, uint8_t, uint8_t) {
  // usrsctp leaves the checksum to us (see EnsureUsrsctp).
  StampSctpChecksum(buffer, length);
  if (LostForTesting()) return 0;  // gone, as on a lossy network
  auto sink = SinkRegistry::Get().Find(reinterpret_cast<uintptr_t>(addr));
  if (!sink) return -1;
  std::lock_guard<std::mutex> lock(sink->mutex);
  return sink->impl ? sink->impl->OnSctpOutput(buffer, length) : -1;
}

int SctpReceive(struct socket*, union sctp_sockstore, void* data, size_t length, struct sctp_rcvinfo info,
                int flags, void* ulp) {
  auto sink = SinkRegistry::Get().Find(reinterpret_cast<uintptr_t>(ulp));
  if (sink && data) {
    std::lock_guard<std::mutex> lock(sink->mutex);
    if (sink->impl) {
      if (flags & MSG_NOTIFICATION) {
        sink->impl->OnSctpNotification(data, length);
      } else {
        // The connection takes the buffer.
        sink->impl->OnSctpData(info.rcv_sid, ntohl(info.rcv_ppid), (flags & MSG_EOR) != 0, data, length);
        return 1;
      }
    }
  }
  free(data);
  return 1;
}

int SctpSendReady(struct socket*, uint32_t, void* ulp) {
  auto sink = SinkRegistry::Get().Find(reinterpret_cast<uintptr_t>(ulp));
  if (!sink) return 0;
  std::lock_guard<std::mutex> lock(sink->mutex);
  if (sink->impl) sink->impl->OnSctpWritable();
  return 0;
}

// usrsctp's timers run alone: no other call is inside usrsctp while they
// run. A timer leaves usrsctp's timer queue before its handler takes the
// association's lock; a start of the retransmission timer from another
// thread in that gap counts the timer as running twice. With that count off,
// a timeout that finds no chunk old enough to resend no longer starts the
// timer again, and the data in flight is never retransmitted: the
// association stalls for good. The other calls (each connection's loop
// thread and the threads that send) share the gate, as usrsctp's own locks
// allow; the timer thread is let in before readers that come after it, so a
// steady stream of calls cannot hold the timers back. The callbacks
// (SctpOutput, SctpReceive, SctpSendReady) run inside these calls and never
// call into usrsctp.
class SctpGate {
 public:
  SctpGate() {
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&lock_, &attributes);
    pthread_rwlockattr_destroy(&attributes);
  }
  void lock() { pthread_rwlock_wrlock(&lock_); }
  void unlock() { pthread_rwlock_unlock(&lock_); }
  void lock_shared() { pthread_rwlock_rdlock(&lock_); }
  void unlock_shared() { pthread_rwlock_unlock(&lock_); }

 private:
  pthread_rwlock_t lock_;
};
SctpGate& Gate() {
  static SctpGate* gate = new SctpGate;
  return *gate;
}
// A call into usrsctp, and usrsctp's timers.
using SctpLock = std::shared_lock<SctpGate>;
using SctpTimersLock = std::lock_guard<SctpGate>;

void EnsureUsrsctp() {
  static std::once_flag once;
  std::call_once(once, [] {
    SctpTimersLock sctp(Gate());
    // No usrsctp threads: they would open raw SCTP sockets on the host. Only
    // AF_CONN associations are used, and their timers run on a thread of ours.
    usrsctp_init_nothreads(0, &SctpOutput, nullptr);
    // Outgoing packets get their CRC32c from SctpOutput, with the CPU's CRC
    // instruction; incoming ones are not checked again, as each came out of a
    // DTLS record whose authentication tag proved it whole.
    usrsctp_enable_crc32c_offload();
    std::thread([] {
      auto last = std::chrono::steady_clock::now();
      for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto now = std::chrono::steady_clock::now();
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
        if (elapsed <= 0) continue;
        last += std::chrono::milliseconds(elapsed);
        SctpTimersLock sctp(Gate());
        usrsctp_handle_timers(static_cast<uint32_t>(elapsed));
      }
    }).detach();
    usrsctp_sysctl_set_sctp_ecn_enable(0);
    usrsctp_sysctl_set_sctp_pr_enable(1);
    usrsctp_sysctl_set_sctp_reconfig_enable(1);
    usrsctp_sysctl_set_sctp_auto_asconf(0);
    usrsctp_sysctl_set_sctp_max_chunks_on_queue(64 * 1024);
    usrsctp_sysctl_set_sctp_delayed_sack_time_default(20);
    usrsctp_sysctl_set_sctp_rto_min_default(200);
    usrsctp_sysctl_set_sctp_rto_initial_default(1000);
    usrsctp_sysctl_set_sctp_rto_max_default(1000);
    usrsctp_sysctl_set_sctp_init_rto_max_default(1000);
    usrsctp_sysctl_set_sctp_heartbeat_interval_default(1000);
    usrsctp_sysctl_set_sctp_assoc_rtx_max_default(5);
    usrsctp_sysctl_set_sctp_path_rtx_max_default(5);
    usrsctp_sysctl_set_sctp_initial_cwnd(10);
    // One acknowledgement for every fourth packet instead of every second:
    // on 1200-byte packets a third of all packets were acknowledgements, and
    // each costs both sides a DTLS record and a system call. The delayed
    // acknowledgement (20 ms) still answers the end of a burst.
    usrsctp_sysctl_set_sctp_sack_freq_default(4);
  });
}

// Resolves a server name to a numeric address; empty when it does not resolve.
std::string Resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result) return {};
  char text[INET6_ADDRSTRLEN] = {};
  getnameinfo(result->ai_addr, result->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
  freeaddrinfo(result);
  return text;
}

// GLib signal handlers; they run on the loop thread.
void OnNewCandidate(NiceAgent*, NiceCandidate* candidate, gpointer self);
void OnGatheringDone(NiceAgent*, guint, gpointer self);
void OnComponentState(NiceAgent*, guint, guint, guint state, gpointer self);
void OnSelectedPair(NiceAgent*, guint, guint, NiceCandidate* local, NiceCandidate* remote, gpointer self);
void OnReceive(NiceAgent*, guint, guint, guint length, gchar* data, gpointer self);

}  // namespace

void SetSctpPacketLossForTesting(unsigned perMille) { gLossPerMille = perMille; }

// ---------------------------------------------------------------- callbacks

void ChannelCore::DispatchOpen(std::shared_ptr<ChannelCore> self) {
  Dispatch([self] {
    std::lock_guard<std::recursive_mutex> lock(self->guard.mutex);
    if (!InvokeGuarded(self->guard, self->onOpen)) self->openMissed = true;
  });
}

void ChannelCore::DispatchClosed(std::shared_ptr<ChannelCore> self) {
  Dispatch([self] { InvokeGuarded(self->guard, self->onClosed); });
}

void ChannelCore::DispatchError(std::shared_ptr<ChannelCore> self, std::string error) {
  Dispatch([self, error = std::move(error)]() mutable { InvokeGuarded(self->guard, self->onError, std::move(error)); });
}

void ChannelCore::DispatchBufferedAmountLow(std::shared_ptr<ChannelCore> self) {
  Dispatch([self] { InvokeGuarded(self->guard, self->onBufferedAmountLow); });
}

void ChannelCore::DispatchMessage(std::shared_ptr<ChannelCore> self, message_variant message) {
  Dispatch([self, message = std::move(message)]() mutable {
    std::lock_guard<std::recursive_mutex> lock(self->guard.mutex);
    if (!self->guard.alive) return;
    self->unread.push_back(std::move(message));
    self->DeliverUnread();
  });
}

void ChannelCore::DeliverUnread() {
  while (guard.alive && !unread.empty()) {
    message_variant& front = unread.front();
    if (std::holds_alternative<binary>(front) ? !onBinary : !onText) return;
    message_variant message = std::move(front);
    unread.pop_front();
    if (auto* b = std::get_if<binary>(&message)) {
      auto fn = onBinary;
      fn(std::move(*b));
    } else {
      auto fn = onText;
      fn(std::move(std::get<std::string>(message)));
    }
  }
}

// --------------------------------------------------------------- lifecycle

PeerImpl::PeerImpl(Configuration config, std::shared_ptr<PeerCallbacks> callbacks)
    : config_(std::move(config)),
      localMaxMessageSize_(config_.maxMessageSize.value_or(kDefaultLocalMaxMessageSize)),
      callbacks_(std::move(callbacks)) {
  for (const IceServer& server : config_.iceServers) {
    if (server.hostname.empty()) throw std::invalid_argument("ICE server without a host");
    if (server.type == IceServer::Type::Turn && server.username.empty())
      throw std::invalid_argument("TURN server " + server.hostname + " without a user name");
  }
  if (config_.bindAddress) {
    NiceAddress address;
    if (!nice_address_set_from_string(&address, config_.bindAddress->c_str()))
      throw std::invalid_argument("bind address is not an IP address: " + *config_.bindAddress);
  }
  KeepTsanSuppressions();
  EnsureUsrsctp();
  certificate_ = Certificate::Generate();
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  std::lock_guard<std::mutex> lock(inboxMutex_);  // loopThread_ is read under it
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  loopThread_ = thread_.get_id();
}

PeerImpl::~PeerImpl() { Shutdown(false); }

void PeerImpl::Shutdown(bool reportClosed) {
  std::lock_guard<std::mutex> lock(shutdownMutex_);
  if (shutDown_) return;
  shutDown_ = true;

  // On the loop thread: every channel reports closed and refuses sends.
  Post([this] {
    CloseAllChannels();
    if (dtlsTimer_) {
      GSource* source = g_main_context_find_source_by_id(context_, dtlsTimer_);
      if (source) g_source_destroy(source);
      dtlsTimer_ = 0;
    }
    g_main_loop_quit(loop_);
  });
  thread_.join();
  EndReceiveHold();
  // No datagram of the track goes out once the agent is gone.
  CloseTrack();

  {
    // Closing aborts the association (the ABORT still goes out over DTLS).
    std::lock_guard<std::mutex> sendLock(sendMutex_);
    if (sock_) {
      SctpLock sctp(Gate());
      usrsctp_close(sock_);
      sock_ = nullptr;
    }
    queue_.clear();
  }
  if (sink_) {
    {
      std::lock_guard<std::mutex> sinkLock(sink_->mutex);
      sink_->impl = nullptr;
    }
    SinkRegistry::Get().Remove(sctpId_);
    SctpLock sctp(Gate());
    usrsctp_deregister_address(reinterpret_cast<void*>(sctpId_));
  }
  if (dtls_) dtls_->Close();
  dtls_.reset();
  {
    std::lock_guard<std::mutex> directLock(directMutex_);
    direct_.reset();
  }
  if (agent_) {
    g_signal_handlers_disconnect_by_data(agent_, this);
    nice_agent_attach_recv(agent_, streamId_, 1, context_, nullptr, nullptr);
    g_object_unref(agent_);
    agent_ = nullptr;
  }
  GMainContext* context;
  {
    std::lock_guard<std::mutex> postLock(postMutex_);
    posted_.clear();
    context = context_;
    context_ = nullptr;
  }
  g_main_loop_unref(loop_);
  loop_ = nullptr;
  g_main_context_unref(context);

  bool changed = false;
  {
    std::lock_guard<std::mutex> info(infoMutex_);
    if (state_ != State::Closed) {
      state_ = State::Closed;
      changed = true;
    }
  }
  if (reportClosed && changed) {
    auto callbacks = callbacks_;
    Dispatch([callbacks] { InvokeGuarded(callbacks->guard, callbacks->onStateChange, State::Closed); });
  }
}

void PeerImpl::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(postMutex_);
  if (!context_) return;
  posted_.push_back(std::move(task));
  if (wakeScheduled_) return;
  wakeScheduled_ = true;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, reinterpret_cast<GSourceFunc>(&PeerImpl::RunPosted), this, nullptr);
  g_source_attach(source, context_);
  g_source_unref(source);
}

int PeerImpl::RunPosted(void* raw) {
  auto* self = static_cast<PeerImpl*>(raw);
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(self->postMutex_);
    tasks.swap(self->posted_);
    self->wakeScheduled_ = false;
  }
  for (auto& task : tasks) task();
  // usrsctp may have reported something while a task called into it.
  bool pending;
  {
    std::lock_guard<std::mutex> lock(self->inboxMutex_);
    pending = !self->inbox_.empty() && !self->inboxScheduled_;
  }
  if (pending) self->ProcessInbox();
  return G_SOURCE_REMOVE;
}

// ------------------------------------------------------------------ getters

PeerConnection::State PeerImpl::state() const {
  std::lock_guard<std::mutex> lock(infoMutex_);
  return state_;
}

PeerConnection::GatheringState PeerImpl::gatheringState() const {
  std::lock_guard<std::mutex> lock(infoMutex_);
  return gathering_;
}

std::optional<Description> PeerImpl::localDescription() const {
  std::lock_guard<std::mutex> lock(infoMutex_);
  return local_;
}

std::optional<Description> PeerImpl::remoteDescription() const {
  std::lock_guard<std::mutex> lock(infoMutex_);
  return remote_;
}

bool PeerImpl::selectedPair(Candidate* local, Candidate* remote) const {
  std::lock_guard<std::mutex> lock(infoMutex_);
  if (!selected_) return false;
  if (local) *local = selected_->first;
  if (remote) *remote = selected_->second;
  return true;
}

Candidate::TransportType PeerImpl::selectedRelayTransport() const {
  std::lock_guard<std::mutex> lock(infoMutex_);
  return relayTransport_;
}

size_t PeerImpl::remoteMaxMessageSize() const { return remoteMaxMessageSize_.load(); }

void PeerImpl::SetState(State state) {
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    if (state_ == state || state_ == State::Closed) return;
    state_ = state;
  }
  LogLine(state == State::Connected || state == State::Connecting ? LogLevel::Info : LogLevel::Warning,
          "peer connection state " + std::to_string(int(state)));
  auto callbacks = callbacks_;
  Dispatch([callbacks, state] { InvokeGuarded(callbacks->guard, callbacks->onStateChange, state); });
}

void PeerImpl::SetGatheringState(GatheringState state) {
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    if (gathering_ == state) return;
    gathering_ = state;
    if (state == GatheringState::Complete && local_) local_->setEndOfCandidates(true);
  }
  auto callbacks = callbacks_;
  Dispatch([callbacks, state] { InvokeGuarded(callbacks->guard, callbacks->onGatheringStateChange, state); });
}

void PeerImpl::Fail(const std::string& error, State state, LogLevel level) {
  LogLine(level, error);
  CloseAllChannels();
  CloseTrack();
  SetState(state);
}

// ------------------------------------------------------------- negotiation

std::shared_ptr<DataChannel> PeerImpl::CreateDataChannel(std::string label, DataChannelInit init) {
  if (label.size() > 65535 || init.protocol.size() > 65535)
    throw std::invalid_argument("data channel label or protocol longer than 65535 bytes");
  if (state() == State::Closed) throw std::logic_error("peer connection is closed");
  auto core = std::make_shared<ChannelCore>();
  core->label = std::move(label);
  core->protocol = std::move(init.protocol);
  core->reliability = init.reliability;
  core->createdLocally = true;
  std::shared_ptr<DataChannel> channel(new DataChannel(core, weak_from_this()));
  Post([this, core] {
    unassigned_.push_back(core);
    bool haveLocal;
    {
      std::lock_guard<std::mutex> lock(infoMutex_);
      haveLocal = local_.has_value();
    }
    if (!haveLocal) {
      EnsureAgent(true);
      if (!agent_) return;
      EmitLocalDescription(Description::Type::Offer);
      Gather();
    } else if (sctpUp_) {
      AssignStreams();
    }
  });
  return channel;
}

std::shared_ptr<VideoTrack> PeerImpl::AddVideoTrack(VideoTrackInit init) {
  if (init.mid.empty() || init.mid == "0" || init.mid.find_first_of(" \r\n") != std::string::npos)
    throw std::invalid_argument("a video track needs a media id other than the data channels' \"0\"");
  if (init.payloadType < 96 || init.payloadType > 127)
    throw std::invalid_argument("the payload type of a video track must be dynamic (96 to 127)");
  if (init.ssrc == 0) throw std::invalid_argument("a video track needs a non-zero SSRC");
  auto core = std::make_shared<TrackCore>(std::move(init));
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    if (state_ == State::Closed) throw std::logic_error("peer connection is closed");
    if (local_) throw std::logic_error("a video track must be added before the offer is made");
    if (track_) throw std::logic_error("the connection has a video track already");
    track_ = core;
  }
  return std::shared_ptr<VideoTrack>(new VideoTrack(core));
}

std::shared_ptr<TrackCore> PeerImpl::Track() const {
  std::lock_guard<std::mutex> lock(infoMutex_);
  return track_;
}

void PeerImpl::OpenTrack() {
  std::shared_ptr<TrackCore> track = Track();
  if (!track) return;
  std::optional<Description::Video> answered;
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    if (remote_ && remote_->type() == Description::Type::Answer) answered = remote_->video();
  }
  const auto& types = answered ? answered->payloadTypes : std::vector<uint8_t>{};
  if (!answered || answered->port == 0 ||
      std::find(types.begin(), types.end(), track->init.payloadType) == types.end() ||
      (answered->direction != "recvonly" && answered->direction != "sendrecv")) {
    LogLine(LogLevel::Warning, "the peer did not accept the video track");
    track->Close(track);
    return;
  }
  std::vector<uint8_t> key = dtls_->LocalSrtpKey();
  if (key.empty()) {
    LogLine(LogLevel::Error, "the peer did not agree to SRTP keying; the video track stays closed");
    track->Close(track);
    return;
  }
  NiceAgent* agent = agent_;
  const unsigned stream = streamId_;
  track->Open(track, key, [agent, stream](const uint8_t* data, size_t size) {
    nice_agent_send(agent, stream, 1, static_cast<guint>(size), reinterpret_cast<const gchar*>(data));
  });
  std::fill(key.begin(), key.end(), 0);
}

void PeerImpl::CloseTrack() {
  if (std::shared_ptr<TrackCore> track = Track()) track->Close(track);
}

void PeerImpl::SetRemoteDescription(Description description) {
  if (state() == State::Closed) throw std::logic_error("peer connection is closed");
  bool haveLocalOffer, haveRemote;
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    haveLocalOffer = local_ && local_->type() == Description::Type::Offer;
    haveRemote = remote_.has_value();
  }
  Description::Type type = description.type();
  if (type == Description::Type::Unspec)
    type = haveLocalOffer ? Description::Type::Answer : Description::Type::Offer;
  if (type == Description::Type::Rollback || type == Description::Type::Pranswer)
    throw std::logic_error("unsupported description type: " + description.typeString());
  if (haveRemote) throw std::logic_error("renegotiation is not supported");
  if (type == Description::Type::Answer && !haveLocalOffer)
    throw std::logic_error("got an answer without having made an offer");
  if (type == Description::Type::Offer && haveLocalOffer)
    throw std::logic_error("got an offer after having made one");
  // Keep the parsed text but with the settled type.
  Description settled(description.generateSdp(), type, description.role());
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    remote_ = settled;
  }
  size_t remoteMax = settled.maxMessageSize();
  remoteMaxMessageSize_ = remoteMax == 0 ? localMaxMessageSize_ : remoteMax;
  Post([this, settled]() mutable { ApplyRemoteDescription(std::move(settled)); });
}

void PeerImpl::AddRemoteCandidate(Candidate candidate) {
  Post([this, candidate = std::move(candidate)] {
    bool haveRemote;
    {
      std::lock_guard<std::mutex> lock(infoMutex_);
      haveRemote = remote_.has_value();
    }
    // The description applies on the loop thread in order, so "remote set
    // but agent not yet fed" cannot happen here.
    if (!haveRemote || !agent_) {
      pendingCandidates_.push_back(candidate);
      return;
    }
    ApplyRemoteCandidate(candidate);
  });
}

void PeerImpl::EnsureAgent(bool controlling) {
  if (agent_) return;
  // Peer loss is detected by SCTP heartbeats; ICE consent checks compete with
  // data for the same socket and could declare a busy peer gone.
  agent_ = nice_agent_new_full(context_, NICE_COMPATIBILITY_RFC5245, NICE_AGENT_OPTION_ICE_TRICKLE);
  GObjectClass* klass = G_OBJECT_GET_CLASS(agent_);
  g_object_set(agent_, "controlling-mode", controlling ? TRUE : FALSE, "ice-tcp", FALSE, "ice-udp", TRUE,
               nullptr);
  if (g_object_class_find_property(klass, "upnp")) g_object_set(agent_, "upnp", FALSE, nullptr);
  if (config_.iceTransportPolicy == TransportPolicy::Relay) g_object_set(agent_, "force-relay", TRUE, nullptr);

  for (const IceServer& server : config_.iceServers) {
    if (server.type != IceServer::Type::Stun) continue;
    std::string ip = Resolve(server.hostname);
    if (ip.empty()) {
      LogLine(LogLevel::Warning, "STUN server does not resolve: " + server.hostname);
      continue;
    }
    g_object_set(agent_, "stun-server", ip.c_str(), "stun-server-port", guint(server.port), nullptr);
    break;  // the agent takes one STUN server
  }
  if (config_.proxyServer) {
    const ProxyServer& proxy = *config_.proxyServer;
    std::string ip = Resolve(proxy.hostname);
    if (!ip.empty()) {
      g_object_set(agent_, "proxy-type",
                   proxy.type == ProxyServer::Type::Http ? NICE_PROXY_TYPE_HTTP : NICE_PROXY_TYPE_SOCKS5,
                   "proxy-ip", ip.c_str(), "proxy-port", guint(proxy.port), nullptr);
      if (!proxy.username.empty())
        g_object_set(agent_, "proxy-username", proxy.username.c_str(), "proxy-password", proxy.password.c_str(),
                     nullptr);
    } else {
      LogLine(LogLevel::Warning, "proxy does not resolve: " + proxy.hostname);
    }
  }

  streamId_ = nice_agent_add_stream(agent_, 1);
  nice_agent_set_stream_name(agent_, streamId_, "application");
  if (config_.portRangeBegin || config_.portRangeEnd)
    nice_agent_set_port_range(agent_, streamId_, 1, config_.portRangeBegin,
                              config_.portRangeEnd ? config_.portRangeEnd : 65535);
  for (const IceServer& server : config_.iceServers) {
    if (server.type != IceServer::Type::Turn) continue;
    std::string ip = Resolve(server.hostname);
    if (ip.empty()) {
      LogLine(LogLevel::Warning, "TURN server does not resolve: " + server.hostname);
      continue;
    }
    NiceRelayType type = server.relayType == IceServer::RelayType::TurnTcp   ? NICE_RELAY_TYPE_TURN_TCP
                         : server.relayType == IceServer::RelayType::TurnTls ? NICE_RELAY_TYPE_TURN_TLS
                                                                              : NICE_RELAY_TYPE_TURN_UDP;
    nice_agent_set_relay_info(agent_, streamId_, 1, ip.c_str(), server.port, server.username.c_str(),
                              server.password.c_str(), type);
  }
  if (config_.bindAddress) {
    NiceAddress address;
    nice_address_set_from_string(&address, config_.bindAddress->c_str());
    nice_agent_add_local_address(agent_, &address);
  }
  g_signal_connect(agent_, "new-candidate-full", G_CALLBACK(OnNewCandidate), this);
  g_signal_connect(agent_, "candidate-gathering-done", G_CALLBACK(OnGatheringDone), this);
  g_signal_connect(agent_, "component-state-changed", G_CALLBACK(OnComponentState), this);
  g_signal_connect(agent_, "new-selected-pair-full", G_CALLBACK(OnSelectedPair), this);
  nice_agent_attach_recv(agent_, streamId_, 1, context_, OnReceive, this);
}

void PeerImpl::EmitLocalDescription(Description::Type type) {
  gchar* ufrag = nullptr;
  gchar* pwd = nullptr;
  nice_agent_get_local_credentials(agent_, streamId_, &ufrag, &pwd);
  Description::Role role = Description::Role::ActPass;
  std::string mid = "0";
  if (type == Description::Type::Answer) {
    std::lock_guard<std::mutex> lock(infoMutex_);
    // The answerer takes the client role unless the offerer insists on it.
    role = remote_->role() == Description::Role::Active ? Description::Role::Passive : Description::Role::Active;
    mid = remote_->mid();
  }
  Description description(type, role, mid, ufrag ? ufrag : "", pwd ? pwd : "",
                          {"sha-256", certificate_->fingerprint()}, kSctpPort, localMaxMessageSize_);
  description.setMaxPacketSize(kMaxPacketInRecord);
  if (type == Description::Type::Offer) {
    if (std::shared_ptr<TrackCore> track = Track()) {
      Description::Video video;
      video.mid = track->init.mid;
      video.payloadTypes = {track->init.payloadType};
      video.ssrc = track->init.ssrc;
      video.cname = track->init.cname;
      video.msid = track->init.msid;
      video.trackId = track->init.mid;
      description.setVideo(std::move(video));
    }
  }
  g_free(ufrag);
  g_free(pwd);
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    local_ = description;
  }
  auto callbacks = callbacks_;
  Dispatch([callbacks, description] {
    InvokeGuarded(callbacks->guard, callbacks->onLocalDescription, description);
  });
}

void PeerImpl::Gather() {
  SetGatheringState(GatheringState::InProgress);
  if (!nice_agent_gather_candidates(agent_, streamId_)) {
    LogLine(LogLevel::Error, "ICE cannot gather candidates on the configured addresses");
    SetGatheringState(GatheringState::Complete);
  }
}

void PeerImpl::ApplyRemoteDescription(Description description) {
  bool offer = description.type() == Description::Type::Offer;
  if (offer) EnsureAgent(false);
  if (!agent_) return;
  nice_agent_set_remote_credentials(agent_, streamId_, description.iceUfrag().c_str(),
                                    description.icePwd().c_str());
  if (offer) {
    EmitLocalDescription(Description::Type::Answer);
  }
  // Our DTLS role follows from the answer's a=setup.
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    const Description& answer = offer ? *local_ : description;
    dtlsClient_ = offer ? answer.role() == Description::Role::Active
                        : answer.role() == Description::Role::Passive;
  }
  try {
    dtls_ = std::make_unique<DtlsSession>(
        certificate_, dtlsClient_,
        [this](const uint8_t* data, size_t size) {
          nice_agent_send(agent_, streamId_, 1, static_cast<guint>(size), reinterpret_cast<const gchar*>(data));
        },
        Track() != nullptr, [this](const iovec* datagrams, size_t count) { SendDatagrams(datagrams, count); });
  } catch (const std::exception& e) {
    Fail(e.what(), State::Failed);
    return;
  }
  SetState(State::Connecting);
  for (const Candidate& candidate : description.candidates()) ApplyRemoteCandidate(candidate);
  std::vector<Candidate> pending;
  pending.swap(pendingCandidates_);
  for (const Candidate& candidate : pending) ApplyRemoteCandidate(candidate);
  if (offer) Gather();
}

void PeerImpl::ApplyRemoteCandidate(const Candidate& candidate) {
  std::string line = "a=" + candidate.candidate();
  NiceCandidate* parsed = nice_agent_parse_remote_candidate_sdp(agent_, streamId_, line.c_str());
  if (!parsed) {
    LogLine(LogLevel::Warning, "ignoring a remote candidate ICE cannot use: " + candidate.candidate());
    return;
  }
  if (parsed->component_id != 1) {
    nice_candidate_free(parsed);
    return;
  }
  GSList list{parsed, nullptr};
  nice_agent_set_remote_candidates(agent_, streamId_, 1, &list);
  nice_candidate_free(parsed);
}

// --------------------------------------------------------------------- ICE

namespace {

void OnNewCandidate(NiceAgent*, NiceCandidate* candidate, gpointer self) {
  static_cast<PeerImpl*>(self)->OnIceCandidate(candidate);
}
void OnGatheringDone(NiceAgent*, guint, gpointer self) { static_cast<PeerImpl*>(self)->OnIceGatheringDone(); }
void OnComponentState(NiceAgent*, guint, guint, guint state, gpointer self) {
  static_cast<PeerImpl*>(self)->OnIceState(state);
}
void OnSelectedPair(NiceAgent*, guint, guint, NiceCandidate* local, NiceCandidate* remote, gpointer self) {
  static_cast<PeerImpl*>(self)->OnIcePair(local, remote);
}
void OnReceive(NiceAgent*, guint, guint, guint length, gchar* data, gpointer self) {
  static_cast<PeerImpl*>(self)->OnIceReceive(reinterpret_cast<const uint8_t*>(data), length);
}

}  // namespace

void PeerImpl::OnIceCandidate(NiceCandidate* nice) {
  gchar* text = nice_agent_generate_local_candidate_sdp(agent_, nice);
  if (!text) return;
  std::optional<Candidate> candidate;
  try {
    std::lock_guard<std::mutex> lock(infoMutex_);
    candidate.emplace(text, local_ ? local_->mid() : "0");
    if (local_) local_->addCandidate(*candidate);
  } catch (const std::invalid_argument&) {
  }
  g_free(text);
  if (!candidate) return;
  auto callbacks = callbacks_;
  Dispatch([callbacks, candidate = *candidate] {
    InvokeGuarded(callbacks->guard, callbacks->onLocalCandidate, candidate);
  });
}

void PeerImpl::OnIceGatheringDone() { SetGatheringState(GatheringState::Complete); }

void PeerImpl::OnIceState(unsigned state) {
  switch (state) {
    case NICE_COMPONENT_STATE_CONNECTING:
      SetState(State::Connecting);
      break;
    case NICE_COMPONENT_STATE_CONNECTED:
    case NICE_COMPONENT_STATE_READY:
      if (!iceConnected_) {
        iceConnected_ = true;
        StartDtls();
      }
      break;
    case NICE_COMPONENT_STATE_FAILED:
      if (this->state() == State::Connected) Fail("ICE lost the peer", State::Disconnected);
      else Fail("ICE failed: no candidate pair works", State::Failed);
      break;
    default:
      break;
  }
}

void PeerImpl::OnIcePair(NiceCandidate* local, NiceCandidate* remote) {
  auto loopbackHost = [](const NiceCandidate* candidate) {
    if (candidate->type != NICE_CANDIDATE_TYPE_HOST) return false;
    const NiceAddress& a = candidate->addr;
    if (a.s.addr.sa_family == AF_INET) return (ntohl(a.s.ip4.sin_addr.s_addr) >> 24) == 127;
    return a.s.addr.sa_family == AF_INET6 && IN6_IS_ADDR_LOOPBACK(&a.s.ip6.sin6_addr);
  };
  // A burst of SCTP packets overflows the default UDP receive buffer, and
  // every drop costs a retransmission: widen the selected socket's buffers
  // (up to what the system allows).
  std::unique_ptr<DatagramSender> direct;
  if (GSocket* socket = nice_agent_get_selected_socket(agent_, streamId_, 1)) {
    int fd = g_socket_get_fd(socket);
    int size = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    // A pair of our own UDP socket and the peer's address (no relay between)
    // takes batches of datagrams straight from us: what the agent would do
    // for each of them, in one system call.
    int type = 0;
    socklen_t typeLength = sizeof type;
    if (local->type != NICE_CANDIDATE_TYPE_RELAYED && local->transport == NICE_CANDIDATE_TRANSPORT_UDP &&
        getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_DGRAM) {
      int directFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (directFd >= 0) {
        sockaddr_storage to{};
        nice_address_copy_to_sockaddr(&remote->addr, reinterpret_cast<sockaddr*>(&to));
        direct = std::make_unique<DatagramSender>(
            directFd, reinterpret_cast<sockaddr*>(&to),
            to.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in));
      }
      // Between two loopback addresses only a peer's segmented runs arrive
      // joined, and each of their datagrams is a DTLS record, which
      // DtlsSession::Receive takes apart again: one read per run.
      if (loopbackHost(local) && loopbackHost(remote)) JoinReceivedRuns(fd);
    }
    g_object_unref(socket);
  }
  {
    std::lock_guard<std::mutex> lock(directMutex_);
    direct_ = std::move(direct);
  }
  bool largePackets;
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    largePackets = remote_ && remote_->maxPacketSize() >= kMaxPacketInRecord;
  }
  loopbackPath_ = largePackets && loopbackHost(local) && loopbackHost(remote);
  ApplyPathMtu();
  gchar* l = nice_agent_generate_local_candidate_sdp(agent_, local);
  gchar* r = nice_agent_generate_local_candidate_sdp(agent_, remote);
  try {
    std::lock_guard<std::mutex> lock(infoMutex_);
    std::string mid = local_ ? local_->mid() : "0";
    selected_.emplace(Candidate(l ? l : "", mid), Candidate(r ? r : "", mid));
    relayTransport_ = Candidate::TransportType::Unknown;
    if (local->type == NICE_CANDIDATE_TYPE_RELAYED) {
      // The agent does not say which TURN server a relayed candidate came
      // from; when the configured TURN servers share one transport, that is
      // the relay's transport.
      std::optional<IceServer::RelayType> relay;
      bool mixed = false;
      for (const IceServer& server : config_.iceServers) {
        if (server.type != IceServer::Type::Turn) continue;
        if (relay && *relay != server.relayType) mixed = true;
        relay = server.relayType;
      }
      if (relay && !mixed)
        relayTransport_ = *relay == IceServer::RelayType::TurnUdp ? Candidate::TransportType::Udp
                                                                  : Candidate::TransportType::TcpUnknown;
    }
  } catch (const std::invalid_argument&) {
  }
  g_free(l);
  g_free(r);
}

void PeerImpl::OnIceReceive(const uint8_t* data, size_t size) {
  if (!dtls_ || size == 0) return;
  // DTLS records start with a content type between 20 and 63.
  if (data[0] < 20 || data[0] > 63) return;
  // What this datagram makes us send (acknowledgements, the data they let
  // go) waits until the loop has read what is there, then goes out in one
  // batch: the hold ends on the loop's next pass.
  if (!receiveHold_) {
    receiveHold_ = true;
    dtls_->Hold();
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer raw) -> gboolean {
          auto* self = static_cast<PeerImpl*>(raw);
          self->EndReceiveHold();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(source, context_);
    g_source_unref(source);
  }
  received_.Clear();
  dtls_->Receive(data, size, received_);
  HandleDtlsOutcome(received_);
}

void PeerImpl::EndReceiveHold() {
  if (!receiveHold_) return;
  receiveHold_ = false;
  if (dtls_) dtls_->Release();
}

// -------------------------------------------------------------------- DTLS

void PeerImpl::StartDtls() {
  if (!dtls_ || dtlsStarted_) return;
  dtlsStarted_ = true;
  DtlsSession::Outcome outcome;
  dtls_->Start(outcome);
  HandleDtlsOutcome(outcome);
}

void PeerImpl::HandleDtlsOutcome(DtlsSession::Outcome& outcome) {
  if (!outcome.error.empty()) {
    Fail(outcome.error, everConnected_ ? State::Disconnected : State::Failed);
    return;
  }
  if (outcome.connected) {
    bool verified = false;
    std::vector<Description::Fingerprint> expected;
    {
      std::lock_guard<std::mutex> lock(infoMutex_);
      expected = remote_->fingerprints();
    }
    for (const auto& fingerprint : expected) {
      std::string actual = dtls_->PeerFingerprint(fingerprint.algorithm);
      if (!actual.empty() && actual == fingerprint.value) verified = true;
    }
    if (!verified) {
      Fail("DTLS certificate does not match the fingerprint of the remote description", State::Failed);
      dtls_->Close();
      return;
    }
    everConnected_ = true;
    SetState(State::Connected);
    OpenTrack();
    StartSctp();
  }
  if (sink_ && !outcome.recordEnds.empty()) {
    {
      SctpLock sctp(Gate());
      size_t begin = 0;
      for (size_t end : outcome.recordEnds) {
        usrsctp_conninput(reinterpret_cast<void*>(sctpId_), outcome.records.data() + begin, end - begin, 0);
        begin = end;
      }
    }
    ProcessInbox();
  }
  // A close_notify is the peer's orderly goodbye, not an error.
  if (outcome.closed) Fail("the peer closed the connection", State::Closed, LogLevel::Info);
  ScheduleDtlsTimer();
}

void PeerImpl::ScheduleDtlsTimer() {
  if (dtlsTimer_) {
    GSource* source = g_main_context_find_source_by_id(context_, dtlsTimer_);
    if (source) g_source_destroy(source);
    dtlsTimer_ = 0;
  }
  if (!dtls_) return;
  auto timeout = dtls_->TimeoutMs();
  if (!timeout) return;
  GSource* source = g_timeout_source_new(static_cast<guint>(std::max<int64_t>(*timeout, 1)));
  g_source_set_callback(
      source,
      [](gpointer raw) -> gboolean {
        auto* self = static_cast<PeerImpl*>(raw);
        self->dtlsTimer_ = 0;
        DtlsSession::Outcome outcome;
        self->dtls_->HandleTimeout(outcome);
        self->HandleDtlsOutcome(outcome);
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  dtlsTimer_ = g_source_attach(source, context_);
  g_source_unref(source);
}

// -------------------------------------------------------------------- SCTP

void PeerImpl::StartSctp() {
  sink_ = std::make_shared<SctpSink>();
  sink_->impl = this;
  sctpId_ = SinkRegistry::Get().Add(sink_);
  void* address = reinterpret_cast<void*>(sctpId_);
  {
    SctpLock sctp(Gate());
    usrsctp_register_address(address);
  }
  uint16_t remotePort;
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    remotePort = remote_->sctpPort();
  }

  std::lock_guard<std::mutex> lock(sendMutex_);
  std::string failure;
  {
    SctpLock sctp(Gate());
    failure = OpenSctpSocketLocked(address, remotePort);
  }
  if (!failure.empty()) Fail(failure, State::Failed);
}

std::string PeerImpl::OpenSctpSocketLocked(void* address, uint16_t remotePort) {
  // The send buffer holds the largest message the peer accepts whole.
  size_t sendLimit = remoteMaxMessageSize_.load();
  sock_ = usrsctp_socket(AF_CONN, SOCK_STREAM, IPPROTO_SCTP, &SctpReceive, &SctpSendReady,
                         static_cast<uint32_t>(std::min<size_t>(sendLimit, 1 << 20) / 2), address);
  if (!sock_) return "cannot create the SCTP socket";
  usrsctp_set_non_blocking(sock_, 1);
  linger lingerOption{1, 0};
  usrsctp_setsockopt(sock_, SOL_SOCKET, SO_LINGER, &lingerOption, sizeof lingerOption);
  int sendBuffer = static_cast<int>(std::min<size_t>(sendLimit + (4u << 20), 1u << 30));
  usrsctp_setsockopt(sock_, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  int receiveBuffer = 4 << 20;
  usrsctp_setsockopt(sock_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sctp_assoc_value reset{};
  reset.assoc_id = SCTP_ALL_ASSOC;
  reset.assoc_value = SCTP_ENABLE_RESET_STREAM_REQ;
  usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_ENABLE_STREAM_RESET, &reset, sizeof reset);
  int on = 1;
  usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_RECVRCVINFO, &on, sizeof on);
  usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_NODELAY, &on, sizeof on);
  for (uint16_t type : {SCTP_ASSOC_CHANGE, SCTP_SENDER_DRY_EVENT, SCTP_STREAM_RESET_EVENT}) {
    sctp_event event{};
    event.se_assoc_id = SCTP_ALL_ASSOC;
    event.se_on = 1;
    event.se_type = type;
    usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_EVENT, &event, sizeof event);
  }
  sctp_initmsg init{};
  init.sinit_num_ostreams = kStreams;
  init.sinit_max_instreams = kStreams;
  usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_INITMSG, &init, sizeof init);
  SetPathParamsLocked();

  sockaddr_conn local{};
  local.sconn_family = AF_CONN;
  local.sconn_port = htons(kSctpPort);
  local.sconn_addr = address;
  if (usrsctp_bind(sock_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    return std::string("cannot bind the SCTP socket: ") + strerror(errno);
  sockaddr_conn remote = local;
  remote.sconn_port = htons(remotePort);
  if (usrsctp_connect(sock_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)
    return std::string("cannot connect the SCTP association: ") + strerror(errno);
  return {};
}

void PeerImpl::ApplyPathMtu() {
  // A pair selected after the association started changes the packet size
  // of the running association.
  std::lock_guard<std::mutex> lock(sendMutex_);
  if (!sock_) return;
  SctpLock sctp(Gate());
  SetPathParamsLocked();
}

void PeerImpl::SetPathParamsLocked() {
  // Fixed packet size (no path MTU discovery) and a heartbeat every second,
  // by which peer loss is noticed.
  sctp_paddrparams params{};
  params.spp_assoc_id = SCTP_ALL_ASSOC;
  params.spp_flags = SPP_PMTUD_DISABLE | SPP_HB_ENABLE;
  params.spp_pathmtu = loopbackPath_ ? kLoopbackSctpMtu : kSctpMtu;
  params.spp_hbinterval = 1000;
  usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_PEER_ADDR_PARAMS, &params, sizeof params);
}

int PeerImpl::OnSctpOutput(const void* data, size_t size) {
  // Called with the sink locked: dtls_ lives until the sink is cleared.
  return dtls_ && dtls_->Send(data, size) ? 0 : -1;
}

void PeerImpl::OnSctpData(uint16_t sid, uint32_t ppid, bool endOfRecord, void* data, size_t size) {
  InboxItem item(InboxItem::Data);
  item.sid = sid;
  item.ppid = ppid;
  item.endOfRecord = endOfRecord;
  item.piece.data.reset(static_cast<std::byte*>(data));
  item.piece.size = size;
  std::lock_guard<std::mutex> lock(inboxMutex_);
  inbox_.push_back(std::move(item));
  ScheduleInboxLocked();
}

void PeerImpl::OnSctpNotification(const void* data, size_t size) {
  InboxItem item(InboxItem::Notification);
  const std::byte* bytes = static_cast<const std::byte*>(data);
  item.bytes.assign(bytes, bytes + size);
  std::lock_guard<std::mutex> lock(inboxMutex_);
  inbox_.push_back(std::move(item));
  ScheduleInboxLocked();
}

void PeerImpl::OnSctpWritable() {
  std::lock_guard<std::mutex> lock(inboxMutex_);
  inbox_.emplace_back(InboxItem::Writable);
  ScheduleInboxLocked();
}

void PeerImpl::ScheduleInboxLocked() {
  // Inside usrsctp_conninput on the loop thread the caller processes the
  // inbox right after; from usrsctp's own threads the loop is woken.
  if (inboxScheduled_ || std::this_thread::get_id() == loopThread_) return;
  inboxScheduled_ = true;
  Post([this] { ProcessInbox(); });
}

void PeerImpl::ProcessInbox() {
  std::deque<InboxItem> items;
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    items.swap(inbox_);
    inboxScheduled_ = false;
  }
  bool writable = false;
  for (InboxItem& item : items) {
    switch (item.kind) {
      case InboxItem::Data: HandleData(item); break;
      case InboxItem::Notification: HandleNotification(item.bytes); break;
      case InboxItem::Writable: writable = true; break;
    }
  }
  if (writable) {
    std::lock_guard<std::mutex> lock(sendMutex_);
    FlushLocked();
  }
}

void PeerImpl::HandleNotification(const binary& bytes) {
  if (bytes.size() < sizeof(sctp_notification::sctp_tlv)) return;
  sctp_notification notification{};
  std::memcpy(&notification, bytes.data(), std::min(bytes.size(), sizeof notification));
  switch (notification.sn_header.sn_type) {
    case SCTP_ASSOC_CHANGE:
      switch (notification.sn_assoc_change.sac_state) {
        case SCTP_COMM_UP:
          if (!sctpUp_) {
            sctpUp_ = true;
            AssignStreams();
          }
          break;
        case SCTP_COMM_LOST:
        case SCTP_SHUTDOWN_COMP:
        case SCTP_CANT_STR_ASSOC:
          // An association that was up and ends is how a peer hangs up (a
          // lost path is reported by ICE or DTLS on their own); one that
          // never came up is a failure.
          Fail("the SCTP association ended", sctpUp_ ? State::Disconnected : State::Failed,
               sctpUp_ ? LogLevel::Info : LogLevel::Error);
          sctpUp_ = false;
          break;
        default:
          break;
      }
      break;
    case SCTP_SENDER_DRY_EVENT: {
      std::lock_guard<std::mutex> lock(sendMutex_);
      FlushLocked();
      break;
    }
    case SCTP_STREAM_RESET_EVENT: {
      const auto* event = reinterpret_cast<const sctp_stream_reset_event*>(bytes.data());
      if (bytes.size() < sizeof(sctp_stream_reset_event)) break;
      size_t count = (std::min<size_t>(event->strreset_length, bytes.size()) - sizeof(sctp_stream_reset_event)) /
                     sizeof(uint16_t);
      if (event->strreset_flags & SCTP_STREAM_RESET_INCOMING_SSN) {
        for (size_t i = 0; i < count; ++i) ChannelRemotelyClosed(event->strreset_stream_list[i]);
      }
      std::lock_guard<std::mutex> lock(sendMutex_);
      FlushLocked();
      break;
    }
    default:
      break;
  }
}

void PeerImpl::AssignStreams() {
  // The DTLS client takes even streams, the server odd ones.
  uint16_t next = dtlsClient_ ? 0 : 1;
  for (auto& core : unassigned_) {
    if (core->state == ChannelState::Closed) continue;
    while (channels_.count(next)) next += 2;
    if (next >= kStreams) {
      core->state = ChannelState::Closed;
      core->DispatchError(core, "no SCTP stream left for the channel");
      core->DispatchClosed(core);
      continue;
    }
    core->sid = next;
    channels_[next] = core;
    dcep::OpenMessage open{core->reliability, 0, core->label, core->protocol};
    Outgoing item;
    item.sid = next;
    item.ppid = dcep::kPpidControl;
    item.data = dcep::EncodeOpen(open);
    Enqueue(std::move(item));
  }
  unassigned_.clear();
}

void PeerImpl::HandleData(InboxItem& item) {
  auto it = channels_.find(item.sid);
  std::shared_ptr<ChannelCore> core = it == channels_.end() ? nullptr : it->second;
  if (item.ppid == dcep::kPpidControl) {
    const std::byte* bytes = item.piece.data.get();
    HandleControl(core, item.sid, binary(bytes, bytes + item.piece.size));
    return;
  }
  if (!core || core->state == ChannelState::Closed) return;
  if (core->state == ChannelState::Connecting) {
    // Data before the ACK means the peer has the channel open.
    core->state = ChannelState::Open;
    core->DispatchOpen(core);
  }
  bool text = item.ppid == dcep::kPpidString || item.ppid == dcep::kPpidStringEmpty || item.ppid == 52;
  bool empty = item.ppid == dcep::kPpidStringEmpty || item.ppid == dcep::kPpidBinaryEmpty;
  if (!core->discarding) {
    if (core->assembledSize + item.piece.size > localMaxMessageSize_) {
      core->discarding = true;
      core->pieces.clear();
      core->assembledSize = 0;
      core->DispatchError(core, "incoming message larger than " + std::to_string(localMaxMessageSize_) +
                                    " bytes dropped");
    } else if (item.piece.size) {
      core->assembledSize += item.piece.size;
      core->pieces.push_back(std::move(item.piece));
    }
  }
  if (!item.endOfRecord) return;
  if (core->discarding) {
    core->discarding = false;
    return;
  }
  // One copy of every byte, into a buffer of the exact size.
  binary message;
  message.reserve(core->assembledSize);
  for (const SctpBuffer& piece : core->pieces)
    message.insert(message.end(), piece.data.get(), piece.data.get() + piece.size);
  core->pieces.clear();
  core->assembledSize = 0;
  if (empty) message.clear();
  if (text) {
    core->DispatchMessage(core, std::string(reinterpret_cast<const char*>(message.data()), message.size()));
  } else {
    core->DispatchMessage(core, std::move(message));
  }
}

void PeerImpl::HandleControl(const std::shared_ptr<ChannelCore>& existing, uint16_t sid, const binary& bytes) {
  if (bytes.empty()) return;
  uint8_t kind = uint8_t(bytes[0]);
  if (kind == dcep::kMessageAck) {
    if (existing && existing->state == ChannelState::Connecting) {
      existing->state = ChannelState::Open;
      existing->DispatchOpen(existing);
    }
    return;
  }
  if (kind != dcep::kMessageOpen) return;
  auto open = dcep::ParseOpen(bytes.data(), bytes.size());
  if (!open) {
    LogLine(LogLevel::Warning, "malformed data channel open message on stream " + std::to_string(sid));
    return;
  }
  if (existing) {
    LogLine(LogLevel::Warning, "data channel open for a stream in use: " + std::to_string(sid));
    return;
  }
  auto core = std::make_shared<ChannelCore>();
  core->label = std::move(open->label);
  core->protocol = std::move(open->protocol);
  core->reliability = open->reliability;
  core->sid = sid;
  core->state = ChannelState::Open;
  channels_[sid] = core;
  Outgoing ack;
  ack.sid = sid;
  ack.ppid = dcep::kPpidControl;
  ack.data = dcep::EncodeAck();
  Enqueue(std::move(ack));

  auto callbacks = callbacks_;
  std::weak_ptr<PeerImpl> weak = weak_from_this();
  Dispatch([callbacks, core, weak] {
    std::shared_ptr<DataChannel> channel(new DataChannel(core, weak));
    InvokeGuarded(callbacks->guard, callbacks->onDataChannel, channel);
    // The channel's own callbacks set in onDataChannel see the open event.
  });
  core->DispatchOpen(core);
}

void PeerImpl::ChannelRemotelyClosed(uint16_t sid) {
  auto it = channels_.find(sid);
  if (it == channels_.end()) return;
  std::shared_ptr<ChannelCore> core = it->second;
  channels_.erase(it);
  {
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (!core->resetQueued) {
      core->resetQueued = true;
      Outgoing reset;
      reset.sid = sid;
      reset.reset = true;
      queue_.push_back(std::move(reset));
    }
  }
  // Either the peer closed the channel or it confirms our own close.
  core->state = ChannelState::Closed;
  core->DispatchClosed(core);
}

void PeerImpl::CloseAllChannels() {
  for (auto& core : unassigned_) {
    if (core->state.exchange(ChannelState::Closed) != ChannelState::Closed) core->DispatchClosed(core);
  }
  unassigned_.clear();
  for (auto& entry : channels_) {
    auto& core = entry.second;
    if (core->state.exchange(ChannelState::Closed) != ChannelState::Closed || core->resetQueued)
      core->DispatchClosed(core);
  }
  channels_.clear();
}

void PeerImpl::CloseChannel(const std::shared_ptr<ChannelCore>& core) {
  if (core->state.exchange(ChannelState::Closed) == ChannelState::Closed) return;
  Post([this, core] {
    int sid = core->sid;
    if (sid < 0) {
      // Never opened: forget it.
      auto it = std::find(unassigned_.begin(), unassigned_.end(), core);
      if (it != unassigned_.end()) unassigned_.erase(it);
      core->DispatchClosed(core);
      return;
    }
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (!core->resetQueued) {
      core->resetQueued = true;
      Outgoing reset;
      reset.sid = static_cast<uint16_t>(sid);
      reset.reset = true;
      queue_.push_back(std::move(reset));
    }
    FlushLocked();
  });
}

// -------------------------------------------------------------- send path

void PeerImpl::SendDatagrams(const iovec* datagrams, size_t count) {
  {
    std::lock_guard<std::mutex> lock(directMutex_);
    if (direct_) {
      direct_->Send(datagrams, count);
      return;
    }
  }
  for (size_t i = 0; i < count; ++i)
    nice_agent_send(agent_, streamId_, 1, static_cast<guint>(datagrams[i].iov_len),
                    static_cast<const gchar*>(datagrams[i].iov_base));
}

// Holds a DTLS session for a scope: the datagrams of one burst of SCTP
// output go out together.
class PeerImpl::HoldScope {
 public:
  explicit HoldScope(DtlsSession* session) : session_(session) {
    if (session_) session_->Hold();
  }
  ~HoldScope() {
    if (session_) session_->Release();
  }
  HoldScope(const HoldScope&) = delete;
  HoldScope& operator=(const HoldScope&) = delete;

 private:
  DtlsSession* session_;
};

bool PeerImpl::Send(const std::shared_ptr<ChannelCore>& core, message_variant message) {
  size_t size = std::visit([](const auto& m) { return m.size(); }, message);
  size_t limit = remoteMaxMessageSize_.load();
  if (size > limit)
    throw std::invalid_argument("message of " + std::to_string(size) + " bytes exceeds the maximum message size " +
                                std::to_string(limit));
  Outgoing item;
  item.core = core;
  item.counted = size;
  if (auto* b = std::get_if<binary>(&message)) {
    item.ppid = size ? dcep::kPpidBinary : dcep::kPpidBinaryEmpty;
    item.data = std::move(*b);
  } else {
    item.ppid = size ? dcep::kPpidString : dcep::kPpidStringEmpty;
    item.text = std::move(std::get<std::string>(message));
  }
  std::lock_guard<std::mutex> lock(sendMutex_);
  if (core->state != ChannelState::Open || core->resetQueued)
    throw std::runtime_error("data channel \"" + core->label + "\" is not open");
  item.sid = static_cast<uint16_t>(core->sid.load());
  if (queue_.empty() && sock_) {
    std::string error;
    HoldScope hold(dtls_.get());
    if (TrySendLocked(item, &error)) return true;
    if (!error.empty()) throw std::runtime_error("data channel \"" + core->label + "\": " + error);
  }
  core->buffered += size;
  queue_.push_back(std::move(item));
  return false;
}

void PeerImpl::Enqueue(Outgoing item) {
  std::lock_guard<std::mutex> lock(sendMutex_);
  queue_.push_back(std::move(item));
  FlushLocked();
}

bool PeerImpl::TrySendLocked(Outgoing& item, std::string* error) {
  if (!sock_) return false;
  if (item.reset) {
    size_t length = sizeof(sctp_reset_streams) + sizeof(uint16_t);
    std::vector<uint8_t> buffer(length);
    auto* reset = reinterpret_cast<sctp_reset_streams*>(buffer.data());
    reset->srs_assoc_id = SCTP_ALL_ASSOC;
    reset->srs_flags = SCTP_STREAM_RESET_OUTGOING;
    reset->srs_number_streams = 1;
    reset->srs_stream_list[0] = item.sid;
    int result, failure;
    {
      SctpLock sctp(Gate());
      result = usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_RESET_STREAMS, reset, static_cast<socklen_t>(length));
      failure = errno;
    }
    if (result == 0) return true;
    if (failure == EAGAIN || failure == EWOULDBLOCK || failure == EALREADY || failure == EBUSY) return false;
    return true;  // the association is gone; nothing left to reset
  }
  sctp_sendv_spa spa{};
  spa.sendv_flags = SCTP_SEND_SNDINFO_VALID;
  spa.sendv_sndinfo.snd_sid = item.sid;
  spa.sendv_sndinfo.snd_ppid = htonl(item.ppid);
  spa.sendv_sndinfo.snd_flags = SCTP_EOR;
  if (item.core) {
    const Reliability& r = item.core->reliability;
    if (r.unordered) spa.sendv_sndinfo.snd_flags |= SCTP_UNORDERED;
    if (r.type == Reliability::Type::Rexmit) {
      spa.sendv_flags |= SCTP_SEND_PRINFO_VALID;
      spa.sendv_prinfo.pr_policy = SCTP_PR_SCTP_RTX;
      spa.sendv_prinfo.pr_value = r.maxRetransmits;
    } else if (r.type == Reliability::Type::Timed) {
      spa.sendv_flags |= SCTP_SEND_PRINFO_VALID;
      spa.sendv_prinfo.pr_policy = SCTP_PR_SCTP_TTL;
      spa.sendv_prinfo.pr_value = static_cast<uint32_t>(r.maxPacketLifeTime.count());
    }
  }
  static const uint8_t kZero = 0;
  const void* data;
  size_t size;
  if (item.ppid == dcep::kPpidStringEmpty || item.ppid == dcep::kPpidBinaryEmpty) {
    data = &kZero;  // an empty message travels as one zero byte
    size = 1;
  } else if (!item.text.empty()) {
    data = item.text.data();
    size = item.text.size();
  } else {
    data = item.data.data();
    size = item.data.size();
  }
  ssize_t sent;
  int failure;
  {
    SctpLock sctp(Gate());
    sent = usrsctp_sendv(sock_, data, size, nullptr, 0, &spa, sizeof spa, SCTP_SENDV_SPA, 0);
    failure = errno;
  }
  if (sent >= 0) return true;
  if (failure == EWOULDBLOCK || failure == EAGAIN) return false;
  if (error) *error = std::string("SCTP send failed: ") + strerror(failure);
  return false;
}

void PeerImpl::FlushLocked() {
  HoldScope hold(sock_ ? dtls_.get() : nullptr);
  while (!queue_.empty() && sock_) {
    Outgoing& item = queue_.front();
    std::string error;
    bool sent = TrySendLocked(item, &error);
    if (!sent && error.empty()) return;  // wait until SCTP has room
    std::shared_ptr<ChannelCore> core = item.core;
    size_t counted = item.counted;
    queue_.pop_front();
    if (!core) continue;
    if (!sent) core->DispatchError(core, error);
    size_t before = core->buffered.fetch_sub(counted);
    size_t threshold = core->lowThreshold.load();
    if (before > threshold && before - counted <= threshold) core->DispatchBufferedAmountLow(core);
  }
}

}  // namespace rtc::detail
