// Settings of a peer connection: ICE servers, proxy, transport policy, limits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "libs/rtc/common.h"

namespace rtc {

// A STUN server (host and port) or a TURN server (with credentials and the
// transport used to reach it). The host is a name or an address; a name is
// resolved when the connection gathers its candidates.
struct IceServer {
  enum class Type { Stun = 0, Turn };
  enum class RelayType { TurnUdp = 0, TurnTcp = 1, TurnTls = 2 };

  IceServer(std::string hostname, uint16_t port);
  IceServer(std::string hostname, uint16_t port, std::string username, std::string password,
            RelayType relayType = RelayType::TurnUdp);

  std::string hostname;
  uint16_t port;
  Type type;
  std::string username;
  std::string password;
  RelayType relayType;
};

// An HTTP (or SOCKS5) proxy through which TURN over TCP and TLS is reached.
struct ProxyServer {
  enum class Type { Http = 0, Socks5 = 1 };

  ProxyServer(Type type, std::string hostname, uint16_t port, std::string username = "",
              std::string password = "");

  Type type;
  std::string hostname;
  uint16_t port;
  std::string username;
  std::string password;
};

enum class TransportPolicy { All = 0, Relay = 1 };

struct Configuration {
  // STUN and TURN servers; none unless configured (no default server).
  std::vector<IceServer> iceServers;
  std::optional<ProxyServer> proxyServer;
  // Relay allows relayed candidates only.
  TransportPolicy iceTransportPolicy = TransportPolicy::All;
  // Local address to gather host candidates on (for example "127.0.0.1");
  // every non-loopback interface when empty.
  std::optional<std::string> bindAddress;
  // Largest message this side accepts, written into its description.
  std::optional<size_t> maxMessageSize;
  // Local UDP port range for host candidates; 0 lets the system choose.
  uint16_t portRangeBegin = 0;
  uint16_t portRangeEnd = 0;
};

}  // namespace rtc
