#include "libs/rtc/peer_impl.h"

#include <nice/agent.h>

#include <stdexcept>
#include <string>

#include "libs/rtc/sctp_stack.h"

namespace rtc::detail {

void KeepTsanSuppressions();  // tsan_glib.cpp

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
    if (holdsSctpTimers_) {
      ReleaseSctpTimers();
      holdsSctpTimers_ = false;
    }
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
  if (type == Description::Type::Answer && !description.hasData())
    throw std::invalid_argument("the answer does not take the data channels' section");
  Description settled = std::move(description);
  settled.setType(type);
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    remote_ = settled;
  }
  size_t remoteMax = settled.maxMessageSize();
  remoteMaxMessageSize_ = remoteMax == 0 ? localMaxMessageSize_ : remoteMax;
  Post([this, settled]() mutable { ApplyRemoteDescription(std::move(settled)); });
}

void PeerImpl::AddRemoteCandidate(Candidate candidate) {
  // Trickled candidates take a description's bounds: the Candidate holds a
  // bounded line, and a connection takes at most kMaxCandidates of them,
  // counted here, before anything is queued for the loop thread.
  size_t taken = trickled_.load();
  do {
    if (taken >= Description::kMaxCandidates) {
      if (trickledDropped_.fetch_add(1) == 0) {
        LogLine(LogLevel::Warning, "dropping the peer's candidates past the " +
                                       std::to_string(Description::kMaxCandidates) +
                                       " a connection takes; the first: \"" + candidate.candidate().substr(0, 64) +
                                       "\"");
      }
      return;
    }
  } while (!trickled_.compare_exchange_weak(taken, taken + 1));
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

bool PeerImpl::EmitLocalDescription(Description::Type type) {
  gchar* ufrag = nullptr;
  gchar* pwd = nullptr;
  nice_agent_get_local_credentials(agent_, streamId_, &ufrag, &pwd);
  Description::Role role = Description::Role::ActPass;
  std::string mid = "0";
  std::optional<Description> offer;
  if (type == Description::Type::Answer) {
    std::lock_guard<std::mutex> lock(infoMutex_);
    // The answerer takes the client role unless the offerer insists on it.
    role = remote_->role() == Description::Role::Active ? Description::Role::Passive : Description::Role::Active;
    mid = remote_->mid();
    offer = remote_;
  }
  Description description(type, role, mid, ufrag ? ufrag : "", pwd ? pwd : "",
                          {"sha-256", certificate_->fingerprint()}, kSctpPort, localMaxMessageSize_);
  description.setMaxPacketSize(kMaxPacketInRecord);
  if (offer) description.answerSections(*offer);
  if (type == Description::Type::Offer) {
    if (std::shared_ptr<TrackCore> track = Track()) {
      Description::Video video;
      video.mid = track->init.mid;
      video.payloadTypes = {track->init.payloadType};
      // As the text says it, so that the description reads the same as its text.
      video.rtpmap[track->init.payloadType] = "H264/90000";
      video.fmtp[track->init.payloadType] = Description::Video::kH264Parameters;
      video.ssrc = track->init.ssrc;
      video.cname = track->init.cname;
      video.msid = track->init.msid;
      video.trackId = track->init.mid;
      description.setVideo(std::move(video));
    }
  } else if (answerVideo_) {
    description.setVideo(*answerVideo_);
  }
  g_free(ufrag);
  g_free(pwd);
  // An answer answers every section of the offer within the offer's own
  // size but for a few lines (Description::answerSections); only an offer
  // that is itself a few kilobytes short of the bound, written with bare
  // line feeds, can bring it past what a peer reads. Such an answer is not
  // sent: the peer could not read it.
  if (type == Description::Type::Answer) {
    const size_t size = description.generateSdp().size();
    if (size > Description::kMaxSize) {
      Fail("the answer to the peer's offer would be " + std::to_string(size) + " bytes, more than a description may be",
           State::Failed);
      return false;
    }
  }
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    local_ = description;
  }
  auto callbacks = callbacks_;
  Dispatch([callbacks, description] {
    InvokeGuarded(callbacks->guard, callbacks->onLocalDescription, description);
  });
  return true;
}

void PeerImpl::ApplyRemoteDescription(Description description) {
  bool offer = description.type() == Description::Type::Offer;
  if (offer) EnsureAgent(false);
  if (!agent_) return;
  if (offer && !description.hasData()) {
    // Nothing of it is taken: the answer refuses every section, and the
    // connection has no transport to start.
    if (EmitLocalDescription(Description::Type::Answer))
      Fail("the offer has no data channels' section; every section of it is refused", State::Failed);
    return;
  }
  nice_agent_set_remote_credentials(agent_, streamId_, description.iceUfrag().c_str(),
                                    description.icePwd().c_str());
  if (offer) {
    answerVideo_ = AcceptRemoteVideo(description);
    if (!EmitLocalDescription(Description::Type::Answer)) return;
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

}  // namespace rtc::detail
