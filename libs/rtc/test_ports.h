// Test helpers: a socket bound to a free loopback port, and a loopback port
// that nobody uses at the moment of the call (bound to port 0, read back,
// released). Another process may take it
// before the test does; tests use it for servers they start at once, or for
// a port that must refuse connections.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace rtc::testing {

// A socket of `type` (SOCK_STREAM or SOCK_DGRAM) bound to a free loopback
// port; `address` receives the address it is bound to.
inline int BindLoopback(int type, sockaddr_in& address) {
  const int fd = socket(AF_INET, type, 0);
  address = sockaddr_in{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return fd;
}

// `type` is SOCK_STREAM or SOCK_DGRAM.
inline std::uint16_t UnusedLoopbackPort(int type = SOCK_STREAM) {
  sockaddr_in address;
  close(BindLoopback(type, address));
  return ntohs(address.sin_port);
}

}  // namespace rtc::testing
