#include "libs/rtc/datagram_sender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rtc::detail {
namespace {

using Datagram = std::vector<uint8_t>;

// A UDP socket bound to 127.0.0.1 on a port of the system's choice.
struct UdpSocket {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};

  UdpSocket() {
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      ADD_FAILURE() << "no UDP socket on 127.0.0.1";
    int size = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  ~UdpSocket() {
    if (fd >= 0) close(fd);
  }
  // Reads until `bytes` arrived or nothing came for two seconds.
  std::vector<Datagram> Read(size_t bytes) {
    std::vector<Datagram> reads;
    size_t total = 0;
    std::vector<uint8_t> buffer(1 << 16);
    while (total < bytes) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 2000) != 1) break;
      ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
      if (n < 0) break;
      reads.emplace_back(buffer.begin(), buffer.begin() + n);
      total += static_cast<size_t>(n);
    }
    return reads;
  }
};

// Datagrams of the given sizes, each filled with bytes that tell it apart.
std::vector<Datagram> Make(const std::vector<size_t>& sizes) {
  std::vector<Datagram> out;
  for (size_t i = 0; i < sizes.size(); ++i) {
    Datagram d(sizes[i]);
    for (size_t j = 0; j < d.size(); ++j) d[j] = static_cast<uint8_t>(i * 31 + j);
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<size_t> Repeat(size_t size, size_t times, std::vector<size_t> tail = {}) {
  std::vector<size_t> out(times, size);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

struct Case {
  const char* name;
  std::vector<size_t> sizes;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"one datagram", {1237}},
      {"a run with a shorter last one", Repeat(1237, 10, {500})},
      {"runs broken by a longer and a shorter datagram", {100, 1237, 1237, 1237, 40, 40, 40, 1237, 12}},
      {"an empty datagram inside a run", {300, 300, 0, 300, 300}},
      {"more than one segmented send carries", Repeat(900, DatagramSender::kMaxBatch)},
      {"a run past the largest payload", Repeat(16013, 6)},
      {"the largest batch of full packets", Repeat(1237, DatagramSender::kMaxBatch)},
  };
  return cases;
}

size_t Total(const std::vector<Datagram>& datagrams) {
  size_t total = 0;
  for (const Datagram& d : datagrams) total += d.size();
  return total;
}

// Sends one batch from a fresh socket pair and returns what arrived.
std::vector<Datagram> Deliver(const std::vector<Datagram>& datagrams, bool segment, bool join,
                              bool* segmented = nullptr, bool* joined = nullptr) {
  UdpSocket from, to;
  bool joining = join && JoinReceivedRuns(to.fd);
  if (joined) *joined = joining;
  DatagramSender sender(dup(from.fd), reinterpret_cast<const sockaddr*>(&to.address), sizeof to.address, segment);
  std::vector<iovec> iov;
  for (const Datagram& d : datagrams) iov.push_back({const_cast<uint8_t*>(d.data()), d.size()});
  sender.Send(iov.data(), iov.size());
  if (segmented) *segmented = sender.segmenting();
  std::vector<Datagram> reads = to.Read(Total(datagrams));
  // Empty datagrams add nothing to the total: pick up those not read yet.
  size_t empty = 0;
  for (const Datagram& d : datagrams) empty += d.empty();
  for (const Datagram& d : reads) empty -= d.empty() && empty;
  while (empty--) {
    std::vector<Datagram> more = to.Read(1);
    reads.insert(reads.end(), more.begin(), more.end());
  }
  return reads;
}

// Whatever runs the sender makes, the peer receives the datagrams as they
// were, one by one and in order, with and without segmented sends.
TEST(DatagramSenderTest, PeerReceivesEachDatagramAsItWas) {
  for (bool segment : {true, false}) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(c.name) + (segment ? ", segmenting" : ", one by one"));
      std::vector<Datagram> sent = Make(c.sizes);
      std::vector<Datagram> got = Deliver(sent, segment, false);
      ASSERT_EQ(got.size(), sent.size());
      for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(got[i], sent[i]) << "datagram " << i;
    }
  }
}

// A socket that joins received runs reads the same bytes in the same order,
// in fewer reads where the kernel segments and joins.
TEST(DatagramSenderTest, JoiningSocketReadsRunsWhole) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::vector<Datagram> sent = Make(c.sizes);
    bool segmented = false, joined = false;
    std::vector<Datagram> got = Deliver(sent, true, true, &segmented, &joined);
    Datagram sentBytes, gotBytes;
    for (const Datagram& d : sent) sentBytes.insert(sentBytes.end(), d.begin(), d.end());
    for (const Datagram& d : got) gotBytes.insert(gotBytes.end(), d.begin(), d.end());
    EXPECT_EQ(gotBytes, sentBytes);
    if (segmented && joined && c.sizes.size() >= 10) {
      EXPECT_LT(got.size(), sent.size() / 4);
    }
  }
}

}  // namespace
}  // namespace rtc::detail
