#include "libs/rtc/peer_connection.h"

#include "libs/rtc/peer_impl.h"

namespace rtc {

IceServer::IceServer(std::string hostname_, uint16_t port_)
    : hostname(std::move(hostname_)), port(port_), type(Type::Stun), relayType(RelayType::TurnUdp) {}

IceServer::IceServer(std::string hostname_, uint16_t port_, std::string username_, std::string password_,
                     RelayType relayType_)
    : hostname(std::move(hostname_)),
      port(port_),
      type(Type::Turn),
      username(std::move(username_)),
      password(std::move(password_)),
      relayType(relayType_) {}

ProxyServer::ProxyServer(Type type_, std::string hostname_, uint16_t port_, std::string username_,
                         std::string password_)
    : type(type_),
      hostname(std::move(hostname_)),
      port(port_),
      username(std::move(username_)),
      password(std::move(password_)) {}

PeerConnection::PeerConnection(Configuration config)
    : callbacks_(std::make_shared<detail::PeerCallbacks>()),
      impl_(std::make_shared<detail::PeerImpl>(std::move(config), callbacks_)) {}

PeerConnection::~PeerConnection() {
  callbacks_->guard.Kill();
  impl_->Shutdown(false);
}

void PeerConnection::close() { impl_->Shutdown(true); }

PeerConnection::State PeerConnection::state() const { return impl_->state(); }
PeerConnection::GatheringState PeerConnection::gatheringState() const { return impl_->gatheringState(); }
std::optional<Description> PeerConnection::localDescription() const { return impl_->localDescription(); }
std::optional<Description> PeerConnection::remoteDescription() const { return impl_->remoteDescription(); }

void PeerConnection::setRemoteDescription(Description description) {
  impl_->SetRemoteDescription(std::move(description));
}

void PeerConnection::addRemoteCandidate(Candidate candidate) { impl_->AddRemoteCandidate(std::move(candidate)); }

std::shared_ptr<DataChannel> PeerConnection::createDataChannel(std::string label, DataChannelInit init) {
  return impl_->CreateDataChannel(std::move(label), std::move(init));
}

std::shared_ptr<VideoTrack> PeerConnection::addVideoTrack(VideoTrackInit init) {
  return impl_->AddVideoTrack(std::move(init));
}

bool PeerConnection::getSelectedCandidatePair(Candidate* local, Candidate* remote) const {
  return impl_->selectedPair(local, remote);
}

Candidate::TransportType PeerConnection::selectedRelayTransport() const { return impl_->selectedRelayTransport(); }

size_t PeerConnection::remoteMaxMessageSize() const { return impl_->remoteMaxMessageSize(); }
size_t PeerConnection::remoteCandidateCount() const { return impl_->remoteCandidateCount(); }

void PeerConnection::onStateChange(std::function<void(State)> callback) {
  std::lock_guard<std::recursive_mutex> lock(callbacks_->guard.mutex);
  callbacks_->onStateChange = std::move(callback);
}

void PeerConnection::onGatheringStateChange(std::function<void(GatheringState)> callback) {
  std::lock_guard<std::recursive_mutex> lock(callbacks_->guard.mutex);
  callbacks_->onGatheringStateChange = std::move(callback);
}

void PeerConnection::onLocalDescription(std::function<void(Description)> callback) {
  std::lock_guard<std::recursive_mutex> lock(callbacks_->guard.mutex);
  callbacks_->onLocalDescription = std::move(callback);
}

void PeerConnection::onLocalCandidate(std::function<void(Candidate)> callback) {
  std::lock_guard<std::recursive_mutex> lock(callbacks_->guard.mutex);
  callbacks_->onLocalCandidate = std::move(callback);
}

void PeerConnection::onDataChannel(std::function<void(std::shared_ptr<DataChannel>)> callback) {
  std::lock_guard<std::recursive_mutex> lock(callbacks_->guard.mutex);
  callbacks_->onDataChannel = std::move(callback);
}

void PeerConnection::onTrack(std::function<void(std::shared_ptr<VideoTrack>)> callback) {
  std::lock_guard<std::recursive_mutex> lock(callbacks_->guard.mutex);
  callbacks_->onTrack = std::move(callback);
}

}  // namespace rtc
