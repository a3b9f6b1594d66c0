// The server program on 127.0.0.1 under connections that hold what it has
// without serving a session: more idle connections than it has descriptors,
// connections that never finish their handshakes, and senders that relay
// once and close.
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <gtest/gtest.h>

#include "app/far-hand-client/implementation/testing/wait_until.h"
#include "tools/signaling-server/local_server_process.h"
#include "tools/signaling-server/outbox.h"
#include "tools/signaling-server/test_peer.h"

namespace {

using signaling_server::Outbox;
using signaling_server::testing::LocalServerProcess;
using signaling_server::testing::Peer;
using signaling_server::testing::Relay;
using signaling_server::testing::Refused;
using signaling_server::testing::Settle;
namespace net = boost::asio;
namespace beast = boost::beast;

// The CPU time that process `pid` has used so far.
std::chrono::milliseconds CpuTime(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The fields after the command's name: state, ... utime (the 12th), stime.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i >= 12) ticks += std::stol(field);
  }
  return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

// How many descriptors process `pid` holds open.
std::size_t OpenDescriptors(pid_t pid) {
  std::size_t open = 0;
  if (DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
    while (const dirent* entry = readdir(dir)) open += entry->d_name[0] != '.';
    closedir(dir);
  }
  return open;
}

// The server started with a small limit on descriptors, and more idle
// connections than that allows. A soft limit below the hard one is raised
// at start, and an operator is served beside them at once. With the hard
// limit used up, the server waits while no descriptor is free, taking little
// CPU time and logging a line a second at most, and serves an operator once
// the idle connections have closed.
TEST(SignalingServerBoundsTest, AServerOutOfDescriptorsWaitsAndServesOnceTheyFree) {
  using namespace std::chrono_literals;
  constexpr std::size_t kIdle = 200;
  const struct {
    const char* name;
    int soft, hard;
  } cases[] = {
      {"a soft limit below the hard one", 64, 1024},
      {"the hard limit used up", 128, 128},
  };
  for (const auto& c : cases) {
    const std::string limit = "--nofile=" + std::to_string(c.soft) + ":" + std::to_string(c.hard);
    LocalServerProcess server(SIGNALING_SERVER_PATH, {}, {"/usr/bin/prlimit", limit});
    const std::string port = server.WsPort();
    ASSERT_FALSE(port.empty()) << c.name << ": the server did not start";
    net::io_context io;
    std::vector<net::ip::tcp::socket> idle;
    for (std::size_t i = 0; i < kIdle; ++i) {
      idle.emplace_back(io).connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(port))});
    }
    if (kIdle < static_cast<std::size_t>(c.hard)) {
      Peer operatorPeer(port);
      EXPECT_EQ(operatorPeer.Register().size(), 9u) << c.name;
      continue;
    }
    ASSERT_TRUE(vuri::farhand::testing::WaitUntil(
        [&] { return OpenDescriptors(server.Pid()) >= static_cast<std::size_t>(c.hard); }))
        << c.name << ": " << OpenDescriptors(server.Pid()) << " descriptors open";
    const auto cpuBefore = CpuTime(server.Pid());
    const int linesBefore = server.Count("ACCEPT FAILED: ");
    const auto began = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    const auto cpu = CpuTime(server.Pid()) - cpuBefore;
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    EXPECT_LT(cpu.count(), wall.count() / 5)
        << c.name << ": ms of CPU time in " << wall.count() << " ms while no descriptor was free";
    const int lines = server.Count("ACCEPT FAILED: ");
    EXPECT_GE(lines, 1) << c.name;
    EXPECT_LE(lines - linesBefore, wall.count() / 1000 + 1) << c.name << ": lines in " << wall.count() << " ms";
    idle.clear();
    EXPECT_TRUE(vuri::farhand::testing::WaitUntil([&] { return Peer(port).Register().size() == 9; }))
        << c.name << ": no operator served once the idle connections closed";
  }
}

// A connection that stops part-way through its handshakes: it connects to
// `port`, takes the TLS handshake when `tls`, writes `sent` and then waits.
class Stranger {
 public:
  Stranger(const std::string& port, bool tls, const std::string& sent)
      : tls_(net::ssl::context::tls_client), stream_(io_, tls_) {
    const net::ip::tcp::endpoint server(net::ip::make_address("127.0.0.1"),
                                        static_cast<unsigned short>(std::stoi(port)));
    beast::error_code ec;
    Tcp().socket().connect(server, ec);
    if (!ec && tls) stream_.handshake(net::ssl::stream_base::client, ec);
    if (!ec && !sent.empty()) {
      tls ? net::write(stream_, net::buffer(sent), ec) : net::write(Tcp().socket(), net::buffer(sent), ec);
    }
    ready_ = !ec;
  }
  bool ready() const { return ready_; }

  // Whether the server closes the connection within `limit`: what it sends
  // meanwhile (TLS session tickets) is read and dropped.
  bool ClosedWithin(std::chrono::seconds limit) {
    Tcp().expires_after(limit);
    char buffer[4096];
    for (;;) {
      beast::error_code result;
      Tcp().async_read_some(net::buffer(buffer), [&](beast::error_code ec, std::size_t) { result = ec; });
      io_.restart();
      io_.run();
      if (result) return result != beast::error::timeout;
    }
  }

 private:
  beast::tcp_stream& Tcp() { return beast::get_lowest_layer(stream_); }

  net::io_context io_;
  net::ssl::context tls_;
  beast::ssl_stream<beast::tcp_stream> stream_;
  bool ready_ = false;
};

// Connections that stop part-way through their handshakes, on the plain and
// the TLS port, are closed once the handshake limit (1 s here) has passed;
// one that finished its handshake before them is still served after it.
TEST(SignalingServerBoundsTest, AConnectionThatDoesNotFinishItsHandshakesIsClosed) {
  LocalServerProcess server(SIGNALING_SERVER_PATH, {"--handshake-limit-ms", "1000"});
  ASSERT_FALSE(server.WsPort().empty()) << "the server did not start";
  Peer served(server.WsPort());
  ASSERT_EQ(served.Register().size(), 9u);
  const std::string partial = "GET /signaling/ HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n";
  const struct {
    const char* name;
    bool tlsPort;
    bool tls;  // takes the TLS handshake
    std::string sent;
  } cases[] = {
      {"plain, nothing sent", false, false, ""},
      {"plain, part of an upgrade request", false, false, partial},
      {"TLS port, nothing sent", true, false, ""},
      {"TLS port, part of a TLS handshake", true, false, std::string("\x16\x03\x01\x02\x00\x01", 6)},
      {"TLS, nothing sent after the TLS handshake", true, true, ""},
      {"TLS, part of an upgrade request", true, true, partial},
  };
  std::vector<std::unique_ptr<Stranger>> strangers;
  for (const auto& c : cases) {
    strangers.push_back(std::make_unique<Stranger>(c.tlsPort ? server.WssPort() : server.WsPort(), c.tls, c.sent));
    ASSERT_TRUE(strangers.back()->ready()) << c.name;
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(strangers[i]->ClosedWithin(std::chrono::seconds(20))) << cases[i].name;
  }
  ASSERT_TRUE(served.Send(R"({"value0": 17, "value1": {}})"));
  EXPECT_EQ(served.Receive(), Refused(9)) << "the connection served was closed";
}

// Connections that each register, relay one small message to a receiver and
// close, from four threads, a few thousand of them, far more than share the
// room within the ten seconds that the server remembers a live sender that
// holds nothing; an operator relays to the same receiver after every fifty
// of them, 1 KiB and the largest message in turn. A sender leaves the
// receiver's room when it closes: every relay arrives, the operator's in
// order, and none is refused.
TEST(SignalingServerBoundsTest, SendersThatRelayOnceAndCloseLeaveRoomForAnOperator) {
  constexpr std::size_t kSenders = 2500, kThreads = 4, kOperatorEvery = 50;
  LocalServerProcess server(SIGNALING_SERVER_PATH);
  const std::string port = server.WsPort();
  ASSERT_FALSE(port.empty()) << "the server did not start";
  Peer receiver(port), operatorPeer(port);
  const std::string to = receiver.Register(), from = operatorPeer.Register();
  ASSERT_EQ(to.size(), 9u);
  ASSERT_EQ(from.size(), 9u);

  std::size_t shortRelays = 0;
  std::vector<std::string> operatorRelays;
  std::thread reader([&] {
    for (std::string frame; (frame = receiver.Receive()).rfind("(nothing", 0) != 0;) {
      if (frame.find("\"operator ") != std::string::npos) {
        operatorRelays.push_back(frame);
      } else {
        ++shortRelays;
      }
      if (operatorRelays.size() == kSenders / kOperatorEvery && shortRelays == kSenders) return;
    }
  });
  std::atomic<std::size_t> next{0}, closed{0}, unregistered{0};
  std::vector<std::thread> senders;
  for (std::size_t t = 0; t < kThreads; ++t) {
    senders.emplace_back([&] {
      while (next++ < kSenders) {
        {
          Peer sender(port);
          const std::string id = sender.Register();
          if (id.empty()) ++unregistered;
          sender.Send(Relay(id, to, "short-lived"));
        }
        ++closed;
      }
    });
  }
  const std::size_t largest = Outbox::kMaxRelayedBytes - Relay(from, to, "").size();
  std::vector<std::string> sent;
  for (std::size_t i = 0; i < kSenders / kOperatorEvery; ++i) {
    while (closed < (i + 1) * kOperatorEvery) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string head = "operator " + std::to_string(i) + " ";
    sent.push_back(Relay(from, to, head + std::string((i % 2 ? largest : 1024) - head.size(), 'o')));
    ASSERT_TRUE(operatorPeer.Send(sent.back())) << i;
  }
  for (std::thread& thread : senders) thread.join();
  EXPECT_EQ(unregistered, 0u);
  EXPECT_TRUE(Settle(operatorPeer).empty()) << "a relay of the operator's refused";
  reader.join();
  // Each frame by its number and size, with "!" when it is not the one sent.
  const auto named = [&](const std::vector<std::string>& frames) {
    std::vector<std::string> names;
    for (const std::string& frame : frames) {
      const std::size_t at = frame.find("\"operator ") + 1;
      const std::size_t number = std::stoul(frame.substr(at + 9));
      names.push_back(std::to_string(number) + ": " + std::to_string(frame.size()) + " bytes" +
                      (number < sent.size() && frame == sent[number] ? "" : "!"));
    }
    return names;
  };
  EXPECT_EQ(named(operatorRelays), named(sent));
  EXPECT_EQ(shortRelays, kSenders);
}

}  // namespace
