#pragma once

// Events of the connection's life that the frame and the dialog see. The
// events nested in the signaling, peer and stage classes are declared with
// those classes.

#include <cstdint>
#include <string>

#include "app/far-hand-client/implementation/events/payloads/payloads.h"

namespace vuri {
namespace farhand {

// The connection step the dialog shows (0 to 17).
using NetworkStatus = std::uint32_t;
// 0 when the user accepted the operator, 1 when the user declined.
using AuthorizationDecision = std::int32_t;

namespace Events {
namespace Network {
struct Status {
  NetworkStatus status;
};
struct LocalIdChange {
  std::string id;
};
struct SelfProfileDataReceived {
  UserProfileData profile;
};
struct RemoteProfileDataReceived {
  UserProfileData profile;
};
struct StartConnection {
  std::string operator_id;
};
struct RequireAuthentication {};
struct AuthorizationDecision {
  farhand::AuthorizationDecision decision;
};
struct Connected {};
struct StopConnection {};
struct UpdateRegistration {};
struct Reconnect {};
struct RequestConnection {
  std::string text;
};
}  // namespace Network
}  // namespace Events

}  // namespace farhand
}  // namespace vuri
