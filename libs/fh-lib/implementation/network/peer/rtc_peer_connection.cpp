#include "libs/fh-lib/implementation/network/peer/rtc_peer_connection.h"

#include <utility>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "base/codecs/encoding.h"

namespace vuri {
namespace farhand {

rtc::Configuration RtcPeerConnection::MakeConfiguration(const PeerConnectionConfiguration& configuration) {
  rtc::Configuration config;
  config.maxMessageSize = kRtcMaxMessageSize;
  FH_LOG(kDebug, L"set rtc::Configuration::maxMessageSize = %1%(Kib)",
         static_cast<std::uint64_t>(kRtcMaxMessageSize / 1024));
  for (const auto& stun : configuration.StunServers) config.iceServers.emplace_back(stun.host, stun.port);
  if (configuration.StunOnly) {
    FH_LOG(kDebug, L"Ignoring TURN servers, StunOnly = true");
  } else {
    for (const auto& turn : configuration.TurnServers) {
      config.iceServers.emplace_back(turn.hostname, turn.port, turn.username, turn.password,
                                     static_cast<rtc::IceServer::RelayType>(turn.relayType));
    }
  }
  if (configuration.RelayOnly) {
    FH_LOG(kDebug, L"Setting TransportPolicy to Relay, RelayOnly = true");
    config.iceTransportPolicy = rtc::TransportPolicy::Relay;
  }
  if (configuration.Proxy) {
    const ProxySettings& proxy = *configuration.Proxy;
    FH_LOG(kDebug, L"Proxy host: %1%", DecodeString(proxy.mUrl, Encoding::UTF8));
    config.proxyServer.emplace(rtc::ProxyServer::Type::Http, proxy.mUrl, proxy.mPort, proxy.mLogin, proxy.mPassword);
  }
  config.bindAddress = configuration.BindAddress;
  return config;
}

RtcPeerConnection::RtcPeerConnection(AppContext& context, const PeerConnectionConfiguration& configuration)
    : context_(context), poster_(std::make_unique<EventQueuerLocal>(context.queue, context.events)) {
  // Received tracks are wrapped on a library thread, which must not touch
  // the event system's set of untraced types: it is filled here instead.
  context.events.DisableLog<RtcVideoTrack::MessageBinary>();
  context.events.DisableLog<RtcVideoTrack::MessageString>();
  connection_ = std::make_unique<rtc::PeerConnection>(MakeConfiguration(configuration));
  EventQueuerLocal* poster = poster_.get();
  AppContext* ctx = &context_;
  connection_->onStateChange(
      [poster](rtc::PeerConnection::State state) { poster->Emit<RtcState>(static_cast<RtcState>(state)); });
  connection_->onGatheringStateChange([poster](rtc::PeerConnection::GatheringState state) {
    poster->Emit<RtcGatheringState>(static_cast<RtcGatheringState>(state));
  });
  connection_->onLocalDescription([poster](rtc::Description description) {
    poster->Emit<RtcDescription>(RtcDescription{std::string(description),
                                                static_cast<std::int32_t>(description.type()),
                                                static_cast<std::int32_t>(description.role())});
  });
  connection_->onLocalCandidate([poster](rtc::Candidate candidate) {
    poster->Emit<RtcCandidate>(RtcCandidate{candidate.candidate(), candidate.mid()});
  });
  connection_->onDataChannel([poster, ctx](std::shared_ptr<rtc::DataChannel> channel) {
    poster->Emit<std::shared_ptr<RtcDataChannel>>(std::make_shared<RtcDataChannel>(*ctx, std::move(channel)));
  });
  connection_->onTrack([poster, ctx](std::shared_ptr<rtc::VideoTrack> track) {
    poster->Emit<std::shared_ptr<RtcVideoTrack>>(std::make_shared<RtcVideoTrack>(*ctx, std::move(track)));
  });
}

RtcPeerConnection::~RtcPeerConnection() {
  connection_.reset();
  poster_.reset();
}

std::shared_ptr<RtcDataChannel> RtcPeerConnection::CreateDataChannel(const std::string& label, bool reliable) {
  rtc::DataChannelInit init;
  if (!reliable) {
    init.reliability.type = rtc::Reliability::Type::Rexmit;
    init.reliability.unordered = true;
    init.reliability.maxRetransmits = 1;
  }
  return std::make_shared<RtcDataChannel>(context_, connection_->createDataChannel(label, init));
}

std::shared_ptr<RtcVideoTrack> RtcPeerConnection::AddVideoTrack(const std::string& name, std::uint8_t payloadType,
                                                                std::uint32_t ssrc, const std::string& streamId) {
  rtc::VideoTrackInit init;
  init.mid = name;
  init.payloadType = payloadType;
  init.ssrc = ssrc;
  init.cname = name;
  init.msid = streamId;
  return std::make_shared<RtcVideoTrack>(context_, connection_->addVideoTrack(init));
}

void RtcPeerConnection::SetRemoteDescription(const RtcDescription& description) {
  connection_->setRemoteDescription(rtc::Description(description.sdp,
                                                     static_cast<rtc::Description::Type>(description.type),
                                                     static_cast<rtc::Description::Role>(description.role)));
}

void RtcPeerConnection::AddRemoteCandidate(const RtcCandidate& candidate) {
  connection_->addRemoteCandidate(rtc::Candidate(candidate.candidate, candidate.mid));
}

std::optional<RtcPeerConnection::CandidatePair> RtcPeerConnection::GetSelectedCandidatePair() const {
  rtc::Candidate local;
  rtc::Candidate remote;
  if (!connection_->getSelectedCandidatePair(&local, &remote)) return std::nullopt;
  return CandidatePair{{local.candidate(), local.mid()}, {remote.candidate(), remote.mid()}};
}

ConnectionType RtcPeerConnection::GetConnectionType() const {
  rtc::Candidate local;
  rtc::Candidate remote;
  if (!connection_->getSelectedCandidatePair(&local, &remote)) return ConnectionType::None;
  if (local.type() == rtc::Candidate::Type::Relayed) return ConnectionType::Relayed;
  if (local.transportType() == rtc::Candidate::TransportType::Udp) return ConnectionType::Udp;
  return ConnectionType::Tcp;
}

RtcDescription RtcPeerConnection::GetLocalDescription() const {
  auto description = connection_->localDescription();
  if (!description) return {};
  return RtcDescription{std::string(*description), static_cast<std::int32_t>(description->type()),
                        static_cast<std::int32_t>(description->role())};
}

void WriteRtcLogLine(std::int32_t level, const std::string& text) {
  static const wchar_t* const kTemplates[] = {L"NONE %1%",  L"FATAL %1%", L"ERROR %1%", L"WARNING %1%",
                                              L"INFO %1%",  L"DEBUG %1%", L"VERB %1%"};
  if (level < 0 || level > 6) return;
  const std::wstring line = Format(kTemplates[level], DecodeString(text, Encoding::UTF8));
  namespace logging = ::vuri::devices::generic::logging;
  static const logging::GenericLogLevel kLevels[] = {
      logging::GenericLogLevel::INFO,    logging::GenericLogLevel::ERR,  logging::GenericLogLevel::ERR,
      logging::GenericLogLevel::WARNING, logging::GenericLogLevel::INFO, logging::GenericLogLevel::DEBUG,
      logging::GenericLogLevel::TRACE};
  logging::Log(kLevels[level], line, logging::MethodName(__PRETTY_FUNCTION__));
}

void SetRtcLogLevel(RtcLogLevel level) {
  rtc::InitLogger(static_cast<rtc::LogLevel>(level), [](rtc::LogLevel lineLevel, std::string text) {
    WriteRtcLogLine(static_cast<std::int32_t>(lineLevel), text);
  });
}

}  // namespace farhand
}  // namespace vuri
