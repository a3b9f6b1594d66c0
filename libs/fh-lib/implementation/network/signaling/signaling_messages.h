#pragma once

// The 24 messages between the client and the signaling server and the
// records they carry. Every record lists its members, in wire order, through
// a static Members(self, visit) that calls visit(member) once per member; the
// JSON codec (custom_serialization.h) writes and reads them by position.
//
// The messages are also the event types that the signaling connection
// raises when it decodes a frame.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vuri {
namespace farhand {

using ConnectionID = std::string;

// The server's error codes.
enum class SignalingErrorType : std::int32_t {
  SENDER_NOT_REGISTERED = 0,
  RECEIVER_NOT_REGISTERED = 1,
  SEND_TO_RECEIVER_ERROR = 2,
  UNKNOWN_DATA_TYPE = 3,
  RECEIVER_ALREADY_CONNECTED = 4,
  RECEIVER_DISCONNECTED = 5,
  DATA_INCORRECT = 6,
  REGISTER_FAIL = 7,
  UNABLE_TO_JOIN_GUID = 8,
  DEPRECATED_DATA_TYPE = 9,
};

// The name under which a code is logged; the decimal number for a code
// outside the table.
std::string SignalingErrorName(SignalingErrorType code);

// The kind of an established peer connection.
enum class ConnectionType : std::uint16_t { None = 0, Udp = 1, Tcp = 2, Relayed = 3 };

// The TURN relay transport, in the WebRTC library's numbering.
enum class ProtocolType : std::int32_t {};

// A record without members (written as an empty object, read from anything).
struct EmptyRecord {
  template <class S, class V>
  static void Members(S&, V&) {}
};

struct UserProfileData {
  std::string fullName;
  std::string companyName;
  std::string extra;
  std::optional<std::string> photoLink;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.fullName), v(s.companyName), v(s.extra), v(s.photoLink);
  }
};

struct PeerInfo {
  ConnectionID id;
  EmptyRecord reserved;
  std::optional<UserProfileData> profile;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.id), v(s.reserved), v(s.profile);
  }
};

struct TurnServer {
  std::string hostname;
  std::uint16_t port = 0;
  std::string username;
  std::string password;
  ProtocolType relayType{};
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.hostname), v(s.port), v(s.username), v(s.password), v(s.relayType);
  }
};

struct ConnectionData {
  PeerInfo peer;
  TurnServer turnServer;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.peer), v(s.turnServer);
  }
};

struct TurnServerInfo {
  TurnServer server;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.server);
  }
};

struct ConnectionAuth {
  std::int32_t decision = 0;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.decision);
  }
};

struct DisconnectNotify : EmptyRecord {};
struct ConnectionReady : EmptyRecord {};

struct RtcDescription {
  std::string sdp;
  std::int32_t type = 0;
  std::int32_t role = 0;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.sdp), v(s.type), v(s.role);
  }
};

struct RtcCandidate {
  std::string candidate;
  std::string mid;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.candidate), v(s.mid);
  }
};

// The relay envelope: the server forwards `payload` from `from` to `to`.
template <class T>
struct TransmitRequest {
  ConnectionID from;
  ConnectionID to;
  T payload;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.from), v(s.to), v(s.payload);
  }
};

struct RegisterRequest : EmptyRecord {};

struct RegisterResult {
  ConnectionID id;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.id);
  }
};

struct ProfileDataRequest {
  std::string sessionId;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.sessionId);
  }
};

struct ProfileDataResult {
  std::optional<UserProfileData> profile;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.profile);
  }
};

struct SignalingError {
  SignalingErrorType code{};
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.code);
  }
};

struct ConnectionRequest {
  std::string id;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.id);
  }
};

struct ConnectionResult {
  PeerInfo peer;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.peer);
  }
};

struct TurnServerRequest : EmptyRecord {};

struct TurnServerResult {
  TurnServer server;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.server);
  }
};

struct ObtainConnectionPing : EmptyRecord {};
struct ObtainConnectionPong : EmptyRecord {};
struct DeprecatedMessage : EmptyRecord {};

struct ConnectionGuidRequest {
  std::string first;
  std::string second;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.first), v(s.second);
  }
};

namespace statistics {
// `peerId` stays with the sender: only the connection type is on the wire.
struct ConnectedSuccessfully {
  ConnectionID peerId;
  ConnectionType connectionType{};
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.connectionType);
  }
};
}  // namespace statistics

struct GuidJoinRequest {
  std::string guid;
  bool flag = true;
  std::string service;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.guid), v(s.flag), v(s.service);
  }
};

struct GuidNotification {
  std::vector<std::string> guids;
  std::string text;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.guids), v(s.text);
  }
};

// The message set; a message's type index is its position here.
using SignalingMessageSet =
    std::tuple<RegisterRequest, RegisterResult, ProfileDataRequest, ProfileDataResult,
               TransmitRequest<ConnectionData>, TransmitRequest<ConnectionAuth>, TransmitRequest<DisconnectNotify>,
               TransmitRequest<RtcDescription>, TransmitRequest<RtcCandidate>, SignalingError, ConnectionRequest,
               ConnectionResult, TurnServerRequest, TurnServerResult, TransmitRequest<TurnServerInfo>,
               ObtainConnectionPing, ObtainConnectionPong, DeprecatedMessage, ConnectionGuidRequest,
               TransmitRequest<ConnectionReady>, TransmitRequest<ProfileDataResult>,
               statistics::ConnectedSuccessfully, GuidJoinRequest, GuidNotification>;

// Why a frame did not decode.
enum class SerializationErrorType : std::int32_t { UnknownIndex = 0, DecodeFailed = 1 };

struct SerializationError {
  SerializationErrorType type{};
  // The received type index, with UnknownIndex only.
  std::optional<unsigned long> index;
};

// The event raised for a frame that did not decode.
template <class TError>
struct NetworkError {
  TError error;
};

}  // namespace farhand
}  // namespace vuri
