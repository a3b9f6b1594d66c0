#include "libs/fh-lib/implementation/network/peer/fh_peer.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "base/codecs/encoding.h"
#include "libs/fh-lib/implementation/network/log_excerpt.h"

namespace vuri {
namespace farhand {
namespace {

std::wstring Wide(const std::string& text) { return DecodeString(text, Encoding::UTF8); }

// What the log takes of a remote description: the whole of a usual one.
constexpr std::size_t kLoggedDescription = 4096;

}  // namespace

FhPeer::FhPeer(AppContext& context, ConnectionID ownId, ConnectionID remoteId, FhSignalServerProcessor* processor,
               const PeerConnectionConfiguration& configuration)
    : context_(context),
      subscriptions_(context.events),
      ownId_(std::move(ownId)),
      remoteId_(std::move(remoteId)),
      processor_(processor) {
  InitConnections();
  connection_ = std::make_unique<RtcPeerConnection>(context, configuration);
}

FhPeer::~FhPeer() {
  if (droppedCandidates_ != 0) {
    FH_LOG(kInfo, L"Dropped %1% remote RtcCandidates past the bounds", static_cast<std::uint64_t>(droppedCandidates_));
  }
  tracks_.clear();
  channels_.clear();
  connection_.reset();
  subscriptions_.DisconnectAll();
}

void FhPeer::InitConnections() {
  subscriptions_.Connect(std::function<void(const RtcState&)>([this](const RtcState& s) { OnState(s); }))
      .Connect(std::function<void(const RtcGatheringState&)>([](const RtcGatheringState&) {}))
      .Connect(std::function<void(const RtcDescription&)>([this](const RtcDescription& d) { OnLocalDescription(d); }))
      .Connect(std::function<void(const RtcCandidate&)>([this](const RtcCandidate& c) { OnLocalCandidate(c); }))
      .Connect(std::function<void(const TransmitRequest<RtcDescription>&)>(
          [this](const TransmitRequest<RtcDescription>& r) { OnRemoteDescription(r); }))
      .Connect(std::function<void(const TransmitRequest<RtcCandidate>&)>(
          [this](const TransmitRequest<RtcCandidate>& r) { OnRemoteCandidate(r); }))
      .Connect(std::function<void(const TransmitRequest<DisconnectNotify>&)>(
          [this](const TransmitRequest<DisconnectNotify>& r) { OnDisconnectNotify(r); }))
      .Connect(std::function<void(const std::shared_ptr<RtcDataChannel>&)>(
          [this](const std::shared_ptr<RtcDataChannel>& c) { OnDataChannel(c); }))
      .Connect(std::function<void(const std::shared_ptr<RtcVideoTrack>&)>(
          [this](const std::shared_ptr<RtcVideoTrack>& t) { OnVideoTrack(t); }));
}

RtcDataChannel& FhPeer::CreateDataChannel(const std::string& label, bool reliable) {
  FH_LOG(kInfo, L"Creating DataChannel \"%1%\"", Wide(label));
  std::shared_ptr<RtcDataChannel> channel = connection_->CreateDataChannel(label, reliable);
  ownLabels_.insert(label);
  auto& slot = channels_[label];
  slot = std::move(channel);
  return *slot;
}

RtcDataChannel& FhPeer::GetDataChannel(const std::string& label) { return *channels_.at(label); }

RtcVideoTrack& FhPeer::AddVideoTrack(const std::string& mid) {
  FH_LOG(kInfo, L"Creating VideoTrack \"%1%\"", Wide(mid));
  std::shared_ptr<RtcVideoTrack> track = connection_->AddVideoTrack(mid, 102, 1, "stream1");
  auto& slot = tracks_[mid];
  slot = std::move(track);
  return *slot;
}

RtcVideoTrack& FhPeer::GetVideoTrack(const std::string& mid) { return *tracks_.at(mid); }

ConnectionType FhPeer::GetConnectionType() const { return connection_->GetConnectionType(); }

void FhPeer::OnState(const RtcState& state) {
  switch (state) {
    case RtcState::Connected:
      if (auto pair = connection_->GetSelectedCandidatePair()) {
        FH_LOG(kDebug, L"Connected RtcCandidates: \n%1%\n%2%", Wide(pair->local.candidate),
               LogExcerpt(pair->remote.candidate, 4096));
      }
      context_.events.Emit<Connected>();
      break;
    case RtcState::Disconnected:
    case RtcState::Failed:
    case RtcState::Closed:
      context_.events.Emit<Disconnected>();
      break;
    default:
      break;
  }
}

void FhPeer::OnLocalDescription(const RtcDescription& description) {
  FH_LOG(kDebug, L"Local RtcDescription: %1%", Wide(description.sdp));
  processor_->TransmitMessageToRemote(ownId_, remoteId_, RtcDescription(description));
}

void FhPeer::OnLocalCandidate(const RtcCandidate& candidate) {
  FH_LOG(kDebug, L"Local RtcCandidate: %1%", Wide(candidate.candidate));
  processor_->TransmitMessageToRemote(ownId_, remoteId_, RtcCandidate(candidate));
}

bool FhPeer::FromRemote(const ConnectionID& from, const ConnectionID& to, const wchar_t* what) const {
  if (from == remoteId_ && to == ownId_) return true;
  FH_LOG(kWarning, L"Dropping %1% from \"%2%\" to \"%3%\": not between this peer and its remote", what,
         LogExcerpt(from), LogExcerpt(to));
  return false;
}

void FhPeer::OnRemoteDescription(const TransmitRequest<RtcDescription>& request) {
  if (!FromRemote(request.from, request.to, L"RtcDescription")) return;
  // One larger than the library reads is neither logged nor handed on.
  if (request.payload.sdp.size() > rtc::Description::kMaxSize) {
    FH_LOG(kWarning, L"Dropping RtcDescription of %1% bytes: more than a description may hold",
           static_cast<std::uint64_t>(request.payload.sdp.size()));
    return;
  }
  // The library takes one remote description: later ones are neither
  // logged nor parsed again.
  if (remoteDescribed_) {
    if (droppedDescriptions_++ == 0) {
      FH_LOG(kWarning, L"Dropping RtcDescription of %1% bytes: the remote side has described itself already",
             static_cast<std::uint64_t>(request.payload.sdp.size()));
    }
    return;
  }
  FH_LOG(kDebug, L"Remote RtcDescription: %1%", LogExcerpt(request.payload.sdp, kLoggedDescription));
  connection_->SetRemoteDescription(request.payload);
  remoteDescribed_ = true;
}

void FhPeer::OnRemoteCandidate(const TransmitRequest<RtcCandidate>& request) {
  if (!FromRemote(request.from, request.to, L"RtcCandidate")) return;
  const RtcCandidate& candidate = request.payload;
  if (candidate.candidate.size() > rtc::Candidate::kMaxLength || candidate.mid.size() > rtc::Candidate::kMaxMidLength ||
      remoteCandidates_ >= kMaxRemoteCandidates) {
    if (droppedCandidates_++ == 0) {
      FH_LOG(kWarning,
             L"Dropping remote RtcCandidates past the bounds (a line of at most %1% bytes, a media id of at most %2%, "
             L"%3% a peer; %4% taken); the first: \"%5%\", media id of %6% bytes",
             static_cast<std::uint64_t>(rtc::Candidate::kMaxLength),
             static_cast<std::uint64_t>(rtc::Candidate::kMaxMidLength),
             static_cast<std::uint64_t>(kMaxRemoteCandidates), static_cast<std::uint64_t>(remoteCandidates_),
             LogExcerpt(candidate.candidate), static_cast<std::uint64_t>(candidate.mid.size()));
    }
    return;
  }
  // Counted whether or not the library can read it: at most
  // kMaxRemoteCandidates lines of any kind reach it and the log.
  ++remoteCandidates_;
  FH_LOG(kDebug, L"Remote RtcCandidate: %1%", LogExcerpt(candidate.candidate));
  try {
    connection_->AddRemoteCandidate(candidate);
  } catch (const std::invalid_argument& e) {
    // The library's reason quotes at most the line's start.
    FH_LOG(kWarning, L"Dropping remote RtcCandidate: %1%", Wide(e.what()));
  }
}

void FhPeer::OnDisconnectNotify(const TransmitRequest<DisconnectNotify>& request) {
  if (!FromRemote(request.from, request.to, L"DisconnectNotify")) return;
  context_.events.Emit<Disconnected>();
}

void FhPeer::OnDataChannel(const std::shared_ptr<RtcDataChannel>& channel) {
  const std::string label = channel->GetLabel();
  if (ownLabels_.count(label)) {
    FH_LOG(kWarning, L"Refusing DataChannel \"%1%\" opened by the remote side: the label is this side's own",
           LogExcerpt(label));
    channel->Close();
    return;
  }
  FH_LOG(kInfo, L"Received DataChannel \"%1%\"", LogExcerpt(label));
  channels_[label] = channel;
  // A remote channel is open on arrival; its Open may have run before it
  // was kept here, so the endpoints hear of it once more.
  context_.events.Emit<RtcDataChannel::Open>(RtcDataChannel::Open{channel.get()});
}

void FhPeer::OnVideoTrack(const std::shared_ptr<RtcVideoTrack>& track) {
  const std::string mid = track->GetMid();
  FH_LOG(kInfo, L"Received VideoTrack \"%1%\"", LogExcerpt(mid));
  tracks_[mid] = track;
}

bool FhPeer::Holds(const RtcDataChannel* channel) const {
  for (const auto& entry : channels_) {
    if (entry.second.get() == channel) return true;
  }
  return false;
}

}  // namespace farhand
}  // namespace vuri
