#include "libs/fh-lib/implementation/network/signaling/fh_server.h"

namespace vuri {
namespace farhand {

FhServer::FhServer(AppContext& context, const std::string& address, const SignalingSocketSettings& socket)
    : context_(context), subscriptions_(context.events) {
  FH_LOG(kTrace, L"FhServer::FhServer()");
  EventSystem& events = context.events;
  // Each handler does nothing after raising its event: the owner may destroy
  // this object inside that emission.
  subscriptions_
      .Connect<RtcWebSocketConnection::Error>(
          [&events](const RtcWebSocketConnection::Error& e) { events.Emit<FhServer::Error>(FhServer::Error{e.text}); })
      .Connect<RtcWebSocketConnection::Closed>(
          [&events](const RtcWebSocketConnection::Closed&) { events.Emit<FhServer::Error>(FhServer::Error{}); })
      .Connect<SignalingError>([&events](const SignalingError& e) {
        const std::string name = SignalingErrorName(e.code);  // ASCII
        FH_LOG(kError, L"SIGNALING ERROR: %1%", std::wstring(name.begin(), name.end()));
        events.Emit<FhServer::ServerError>(FhServer::ServerError{e.code});
      })
      .Connect<ObtainConnectionPing>([this](const ObtainConnectionPing&) { SendPong(); });
  EventCoAwaiter<RtcWebSocketConnection::Open> opened(context);
  processor_.emplace(context, std::make_shared<RtcWebSocketConnection>(context, address, socket));
  opened.Await();
}

FhServer::~FhServer() {
  FH_LOG(kTrace, L"FhServer::~FhServer()");
  processor_.reset();
}

bool IsPlausibleCode(const std::string& code) {
  if (code.empty() || code.size() > kMaxCodeLength) return false;
  bool shown = false;
  for (const char c : code) {
    if (c < ' ' || c > '~') return false;
    // Whitespace shows nothing: ' ' is the only one printable ASCII holds
    // (tab, line feed and the rest are refused above, every Unicode space
    // as a byte outside ASCII).
    if (c != ' ') shown = true;
  }
  return shown;
}

ConnectionID FhServer::Register() {
  // Nothing of this object is touched after a wait: it may be gone by then.
  EventSystem& events = context_.events;
  EventCoAwaiter<RegisterResult> awaiter(context_);
  processor_->Send(RegisterRequest{});
  for (;;) {
    const RegisterResult answer = awaiter.Await();
    if (IsPlausibleCode(answer.id)) return answer.id;
    FH_LOG(kError, L"SIGNALING ERROR: REGISTER_FAIL: the registration answer's code is no code (%1% bytes)",
           static_cast<std::uint64_t>(answer.id.size()));
    events.Emit<FhServer::ServerError>(FhServer::ServerError{SignalingErrorType::REGISTER_FAIL});
  }
}

std::optional<UserProfileData> FhServer::RequestProfileData(const std::string& sessionId) {
  return Request<ProfileDataResult>(ProfileDataRequest{sessionId}).profile;
}

PeerInfo FhServer::RequestConnection(const std::string& id) {
  return Request<ConnectionResult>(ConnectionRequest{id}).peer;
}

TurnServer FhServer::RequestTurnServer() { return Request<TurnServerResult>(TurnServerRequest{}).server; }

void FhServer::JoinGuid(const std::string& guid, bool flag, const std::string& service) {
  processor_->Send(GuidJoinRequest{guid, flag, service});
}

void FhServer::ConnectedSuccessfullyNotify(const ConnectionID& id, ConnectionType type) {
  FH_LOG(kDebug, L"Sending connection type %1%", static_cast<unsigned>(type));
  processor_->Send(statistics::ConnectedSuccessfully{id, type});
}

void FhServer::SendPong() {
  if (processor_) processor_->Send(ObtainConnectionPong{});
}

void FhServer::SendConnectionAuth(const ConnectionID& from, const ConnectionID& to, const ConnectionAuth& decision) {
  processor_->TransmitMessageToRemote(from, to, ConnectionAuth{decision});
}

void FhServer::SendProfileData(const ConnectionID& from, const ConnectionID& to,
                               const std::optional<UserProfileData>& profile) {
  processor_->TransmitMessageToRemote(from, to, ProfileDataResult{profile});
}

void FhServer::SendConnectionReady(const ConnectionID& from, const ConnectionID& to) {
  processor_->TransmitMessageToRemote(from, to, ConnectionReady{});
}

void FhServer::SendConnectionData(const ConnectionID& from, const ConnectionID& to, const PeerInfo& self,
                                  const TurnServer& turnServer) {
  processor_->TransmitMessageToRemote(from, to, ConnectionData{PeerInfo{self.id, {}, self.profile}, turnServer});
}

ConnectionData FhServer::WaitForConnectionData() {
  EventCoAwaiter<TransmitRequest<ConnectionData>> awaiter(context_);
  return awaiter.Await().payload;
}

ConnectionAuth FhServer::WaitForConnectionAuth() {
  EventCoAwaiter<TransmitRequest<ConnectionAuth>> awaiter(context_);
  return awaiter.Await().payload;
}

std::optional<UserProfileData> FhServer::WaitForProfileData() {
  EventCoAwaiter<TransmitRequest<ProfileDataResult>> awaiter(context_);
  return awaiter.Await().payload.profile;
}

}  // namespace farhand
}  // namespace vuri
