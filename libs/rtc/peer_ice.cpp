// The ICE side of a peer connection: the libnice agent, its candidates, the
// selected pair and the datagrams that leave on it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <nice/agent.h>

#include <optional>
#include <string>

#include "libs/rtc/datagram_sender.h"
#include "libs/rtc/peer_impl.h"
#include "libs/rtc/sctp_stack.h"

static_assert(rtc::detail::DtlsSession::kMaxHeld <= rtc::detail::DatagramSender::kMaxBatch,
              "a held batch leaves in one call");

namespace rtc::detail {
namespace {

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


void PeerImpl::Gather() {
  SetGatheringState(GatheringState::InProgress);
  if (!nice_agent_gather_candidates(agent_, streamId_)) {
    LogLine(LogLevel::Error, "ICE cannot gather candidates on the configured addresses");
    SetGatheringState(GatheringState::Complete);
  }
}


void PeerImpl::ApplyRemoteCandidate(const Candidate& candidate) {
  std::string line = "a=" + candidate.candidate();
  NiceCandidate* parsed = nice_agent_parse_remote_candidate_sdp(agent_, streamId_, line.c_str());
  if (!parsed) {
    LogLine(LogLevel::Warning, "ignoring a remote candidate ICE cannot use: \"" + candidate.candidate().substr(0, 64) +
                                   "\" (" + std::to_string(candidate.candidate().size()) + " bytes)");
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

}  // namespace rtc::detail
