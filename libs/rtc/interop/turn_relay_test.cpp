// Relay-only connections through a local TURN server (Debian's coturn) over
// UDP, TCP and TLS: the selected pair must report the relay and its transport.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "libs/rtc/rtc.h"
#include "libs/rtc/test_peers.h"
#include "libs/rtc/test_ports.h"
#include "libs/rtc/test_process.h"

namespace rtc {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackConfig;
using testing::PeerProcess;
using testing::Recorder;
using testing::Signaling;

bool Listening(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// coturn on 127.0.0.1 with one static user and a fresh self-signed
// certificate in a folder of its own.
class TurnServer {
 public:
  TurnServer() {
    char pattern[] = "/tmp/rtc-turn-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    std::string cert = dir_ + "/cert.pem", key = dir_ + "/key.pem";
    std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                          "-subj /CN=localhost -keyout " + key + " -out " + cert + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    port = testing::UnusedLoopbackPort(SOCK_STREAM);
    tlsPort = testing::UnusedLoopbackPort(SOCK_STREAM);
    std::string args = "exec /usr/bin/turnserver -n --no-cli --listening-ip=127.0.0.1 --relay-ip=127.0.0.1"
                       " --listening-port=" + std::to_string(port) +
                       " --tls-listening-port=" + std::to_string(tlsPort) +
                       " --lt-cred-mech --user=rtc:secret --realm=kovu.test --allow-loopback-peers"
                       " --cert=" + cert + " --pkey=" + key +
                       " --no-dtls --log-file=stdout --simple-log --min-port=40000 --max-port=60000"
                       " --pidfile=" + dir_ + "/turn.pid 2>/dev/null";
    server_.Start({"/bin/sh", "-c", args},
                  [](const std::string&) {});
    for (int i = 0; i < 200 && !(Listening(port) && Listening(tlsPort)); ++i) std::this_thread::sleep_for(20ms);
    ready = Listening(port) && Listening(tlsPort);
  }
  ~TurnServer() {
    server_.Kill();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  bool ready = false;
  uint16_t port = 0, tlsPort = 0;

 private:
  std::string dir_;
  PeerProcess server_;
};

TEST(TurnRelayTest, RelayOnlyOverUdpTcpAndTls) {
  if (!std::filesystem::exists("/usr/bin/turnserver")) GTEST_SKIP() << "coturn is not installed";
  TurnServer turn;
  ASSERT_TRUE(turn.ready) << "turnserver did not start";
  struct Case {
    const char* name;
    IceServer::RelayType relay;
    Candidate::TransportType expected;
  };
  const Case cases[] = {
      {"TURN over UDP", IceServer::RelayType::TurnUdp, Candidate::TransportType::Udp},
      {"TURN over TCP", IceServer::RelayType::TurnTcp, Candidate::TransportType::TcpUnknown},
      {"TURN over TLS", IceServer::RelayType::TurnTls, Candidate::TransportType::TcpUnknown},
  };
  for (const Case& c : cases) {
    Configuration config = LoopbackConfig(1 << 20);
    uint16_t port = c.relay == IceServer::RelayType::TurnTls ? turn.tlsPort : turn.port;
    config.iceServers.emplace_back("127.0.0.1", port, "rtc", "secret", c.relay);
    config.iceTransportPolicy = TransportPolicy::Relay;
    Recorder recorder;
    Signaling signaling;
    int received = 0;
    bool open = false;
    auto offerer = std::make_unique<PeerConnection>(config);
    auto answerer = std::make_unique<PeerConnection>(config);
    signaling.Join(*offerer, *answerer);
    std::shared_ptr<DataChannel> incoming;
    answerer->onDataChannel([&](std::shared_ptr<DataChannel> channel) {
      channel->onMessage([&](message_variant) { recorder.Update([&] { ++received; }); });
      recorder.Update([&] { incoming = channel; });
    });
    auto channel = offerer->createDataChannel("main");
    channel->onOpen([&] { recorder.Update([&] { open = true; }); });
    ASSERT_TRUE(recorder.WaitFor([&] { return open; }, 30s)) << c.name << ": channel did not open";
    channel->send(binary(100 * 1024, std::byte{1}));
    EXPECT_TRUE(recorder.WaitFor([&] { return received == 1; })) << c.name;
    Candidate local, remote;
    ASSERT_TRUE(offerer->getSelectedCandidatePair(&local, &remote)) << c.name;
    EXPECT_EQ(local.type(), Candidate::Type::Relayed) << c.name << ": " << local.candidate();
    EXPECT_EQ(offerer->selectedRelayTransport(), c.expected) << c.name;
    signaling.Detach();
    std::shared_ptr<DataChannel> gone;
    {
      std::lock_guard<std::mutex> lock(recorder.mutex());
      gone.swap(incoming);
    }
    gone.reset();
    channel.reset();
    offerer.reset();
    answerer.reset();
  }
}

}  // namespace
}  // namespace rtc
