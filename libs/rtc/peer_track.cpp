// The video track of a peer connection: a sending one added before the offer
// and opened once DTLS is up and the answer accepted it, or a receiving one
// taken from the peer's offer and opened once DTLS is up; closed with the
// connection.
#include <nice/agent.h>

#include <algorithm>
#include <stdexcept>

#include "libs/rtc/peer_impl.h"

namespace rtc::detail {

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

std::optional<Description::Video> PeerImpl::AcceptRemoteVideo(const Description& offer) {
  if (!offer.video()) return std::nullopt;
  const Description::Video& offered = *offer.video();
  // Unless taken below, the answer rejects the section.
  Description::Video answer;
  answer.mid = offered.mid;
  answer.first = offered.first;
  answer.port = 0;
  answer.direction = "inactive";
  answer.payloadTypes = offered.payloadTypes;
  answer.rtpmap = offered.rtpmap;
  answer.fmtp = offered.fmtp;
  const bool sends = offered.port != 0 && (offered.direction == "sendonly" || offered.direction == "sendrecv");
  const std::optional<uint8_t> payloadType = sends ? offered.ReceivableH264() : std::nullopt;
  if (!sends) return answer;
  if (!payloadType) {
    LogLine(LogLevel::Warning, "the peer's video is not H.264 in packetization mode 1; it is refused");
    return answer;
  }
  const bool usableMid = !offered.mid.empty() && offered.mid.size() <= 64 && offered.mid != offer.mid() &&
                         std::all_of(offered.mid.begin(), offered.mid.end(), [](char c) { return c > 0x20 && c < 0x7f; });
  if (!usableMid) {
    LogLine(LogLevel::Warning, "the peer's video section has no usable media id; it is refused");
    return answer;
  }
  VideoTrackInit init;
  init.mid = offered.mid;
  init.payloadType = *payloadType;
  init.ssrc = offered.ssrc;
  init.cname.clear();
  init.msid.clear();
  auto core = std::make_shared<TrackCore>(std::move(init), true);
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    if (track_) core.reset();
    else track_ = core;
  }
  if (!core) {
    LogLine(LogLevel::Warning, "the connection has a video track already; the peer's video is refused");
    return answer;
  }
  answer.port = 9;
  answer.direction = "recvonly";
  answer.payloadTypes = {*payloadType};
  LogLine(LogLevel::Info, "the peer sends video on \"" + offered.mid + "\"");
  auto callbacks = callbacks_;
  Dispatch([callbacks, core] {
    std::shared_ptr<VideoTrack> track(new VideoTrack(core));
    InvokeGuarded(callbacks->guard, callbacks->onTrack, track);
  });
  return answer;
}

void PeerImpl::OpenTrack() {
  std::shared_ptr<TrackCore> track = Track();
  if (!track) return;
  if (track->receiving) {
    std::vector<uint8_t> key = dtls_->RemoteSrtpKey();
    if (key.empty()) {
      LogLine(LogLevel::Error, "the peer did not agree to SRTP keying; its video track stays closed");
      track->Close(track);
      return;
    }
    track->Open(track, key, nullptr);
    std::fill(key.begin(), key.end(), 0);
    return;
  }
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

}  // namespace rtc::detail
