// The direct datagram path of a selected candidate pair: our UDP socket and
// the peer's address, with nothing (no relay) between. A batch of datagrams
// leaves in one sendmmsg, and within it each run of datagrams of one size (the
// last of a run may be shorter) leaves as one segmented send (UDP_SEGMENT):
// the kernel then walks its stack once per run instead of once per datagram.
// The peer still receives the datagrams one by one, as they were; a socket of
// ours on loopback may take a run in one read (JoinReceivedRuns).
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

namespace rtc::detail {

class DatagramSender {
 public:
  // The most datagrams a segmented send carries, and its largest payload.
  static constexpr size_t kMaxRun = 64;
  static constexpr size_t kMaxRunBytes = 65507;
  // The most datagrams one Send call takes; more are cut off.
  static constexpr size_t kMaxBatch = 64;

  // Takes `fd` (a UDP socket of our own, closed with this object). Without
  // `segment`, every datagram leaves as a message of its own.
  DatagramSender(int fd, const sockaddr* to, socklen_t toLength, bool segment = true);
  ~DatagramSender();
  DatagramSender(const DatagramSender&) = delete;
  DatagramSender& operator=(const DatagramSender&) = delete;

  // Sends the datagrams in order without blocking. Like any datagram path
  // this one may drop: what the socket refuses (its buffer full) is lost.
  // Not thread-safe: one caller at a time.
  void Send(const iovec* datagrams, size_t count);

  // False once the kernel refused a segmented send (too old, or a device
  // without checksum offload); runs then leave datagram by datagram.
  bool segmenting() const { return segment_; }

 private:
  int fd_;
  sockaddr_storage to_{};
  socklen_t toLength_;
  bool segment_;
};

// Lets a UDP socket of ours receive a segmented run of a local peer in one
// read, the datagrams one after the other (UDP_GRO). Only for sockets whose
// every datagram is self-delimiting for the reader (DTLS records after ICE).
// False where the kernel does not offer it.
bool JoinReceivedRuns(int fd);

}  // namespace rtc::detail
