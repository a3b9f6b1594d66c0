#include "libs/rtc/web_socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "libs/rtc/test_web_socket_server.h"
#include "tools/signaling-server/local_server_process.h"

namespace {

using namespace std::chrono_literals;

struct LocalServer : signaling_server::testing::LocalServerProcess {
  LocalServer() : LocalServerProcess(SIGNALING_SERVER_PATH) {}
};

// What a WebSocket reported, in order.
struct Record {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::string> events;
  void Add(std::string e) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::move(e));
    cv.notify_all();
  }
  bool WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, 30s, [&] { return events.size() >= count; });
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
};

void Watch(rtc::WebSocket& ws, Record& record) {
  ws.onOpen([&] { record.Add("open"); });
  ws.onError([&](std::string e) { record.Add("error: " + e); });
  ws.onClosed([&] { record.Add("closed"); });
  ws.onMessage([&](rtc::binary b) { record.Add("binary " + std::to_string(b.size())); },
               [&](std::string s) { record.Add("text " + s); });
}

struct Scheme {
  const char* name;
  bool secure;
};
void PrintTo(const Scheme& s, std::ostream* os) { *os << s.name; }

class WebSocketServerTest : public ::testing::TestWithParam<Scheme> {};

TEST_P(WebSocketServerTest, RegistersAndGetsAnAssignedId) {
  LocalServer server;
  rtc::WebSocket::Configuration config;
  config.caFile = server.CaFile();
  rtc::WebSocket ws(config);
  Record record;
  Watch(ws, record);
  ws.onOpen([&] {
    record.Add("open");
    ws.send(std::string(R"({"value0": 0, "value1": {}})"));
  });
  ws.open(GetParam().secure ? server.Wss() : server.Ws());
  ASSERT_TRUE(record.WaitFor(2));
  const auto events = record.Events();
  EXPECT_EQ(events[0], "open");
  const std::string prefix = R"(text {"value0":1,"value1":{"value0":")", suffix = R"("}})";
  ASSERT_EQ(events[1].rfind(prefix, 0), 0u) << events[1];
  // The local server's ids are codes of nine decimal digits.
  ASSERT_EQ(events[1].size(), prefix.size() + 9 + suffix.size()) << events[1];
  EXPECT_EQ(events[1].substr(prefix.size() + 9), suffix);
  EXPECT_EQ(events[1].substr(prefix.size(), 9).find_first_not_of("0123456789"), std::string::npos) << events[1];
  EXPECT_TRUE(ws.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Schemes, WebSocketServerTest, ::testing::Values(Scheme{"ws", false}, Scheme{"wss", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebSocketTest, ServerFromAnUnknownCaIsRefused) {
  LocalServer server;
  rtc::WebSocket ws;  // the system store alone does not know the local CA
  Record record;
  Watch(ws, record);
  ws.open(server.Wss());
  ASSERT_TRUE(record.WaitFor(2));
  const auto events = record.Events();
  EXPECT_EQ(events[0].rfind("error: TLS certificate of 127.0.0.1 refused: ", 0), 0u) << events[0];
  EXPECT_EQ(events[1], "closed");
  EXPECT_FALSE(ws.isOpen());
}

TEST(WebSocketTest, RefusedConnectionGivesErrorThenClosed) {
  // A port that nobody listens on: bound, then released.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  rtc::WebSocket ws;
  Record record;
  Watch(ws, record);
  ws.open("ws://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/signaling/");
  ASSERT_TRUE(record.WaitFor(2));
  const auto events = record.Events();
  EXPECT_EQ(events[0].rfind("error: cannot connect to 127.0.0.1", 0), 0u) << events[0];
  EXPECT_EQ(events[1], "closed");
  EXPECT_THROW(ws.send(std::string("x")), std::runtime_error);
}

TEST(WebSocketTest, UnusableUrlsThrow) {
  for (const char* url : {"http://127.0.0.1/", "ws://", "ws://127.0.0.1:99999/", "ws://127.0.0.1:x/",
                          "wss://user@127.0.0.1/", "ws://[::1/"}) {
    rtc::WebSocket ws;
    EXPECT_THROW(ws.open(url), std::invalid_argument) << url;
  }
}

// Back-pressure: while the user leaves received messages unacknowledged, at
// most the limit and one message wait for it (the server's flood stalls on
// TCP's flow control); each acknowledgement lets reading go on, and every
// message arrives once, in order.
TEST(WebSocketTest, ReadingStopsWhileTooMuchWaitsForTheUser) {
  constexpr std::size_t kSize = 64 * 1024;
  constexpr std::size_t kCount = 128;  // 8 MiB
  constexpr std::size_t kLimit = 1024 * 1024;
  constexpr std::size_t kCharge = kSize + rtc::WebSocket::kMessageOverhead;
  rtc::testing::ScriptedServer::Options flood;
  flood.count = kCount;
  flood.size = kSize;
  rtc::testing::ScriptedServer server(rtc::testing::ScriptedServer::Behaviour::Flood, flood);
  rtc::WebSocket::Configuration config;
  config.maxPendingReceive = kLimit;
  rtc::WebSocket ws(config);
  std::mutex mutex;
  std::vector<std::size_t> held;  // sizes of the messages not yet acknowledged
  std::size_t received = 0, mostHeld = 0, pauses = 0;
  bool inOrder = true;
  ws.onMessage([](rtc::binary) {},
               [&](std::string message) {
                 std::lock_guard<std::mutex> lock(mutex);
                 inOrder = inOrder && message.rfind(std::to_string(received) + ":", 0) == 0 && message.size() == kSize;
                 ++received;
                 held.push_back(message.size());
                 mostHeld = std::max(mostHeld, held.size() * kCharge);
               });
  ws.open(server.Url());
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (;;) {
    // Hold every message until all have come or the socket has stopped
    // reading and all it read has reached the callback.
    bool all = false, stopped = false;
    while (!all && !stopped) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << received << " messages";
      std::this_thread::sleep_for(1ms);
      std::lock_guard<std::mutex> lock(mutex);
      all = received == kCount;
      stopped = ws.receivePaused() && held.size() * kCharge == ws.pendingReceive();
    }
    if (all) break;
    std::lock_guard<std::mutex> lock(mutex);
    ++pauses;
    for (std::size_t size : held) ws.acknowledge(size);
    held.clear();
  }
  EXPECT_TRUE(inOrder);
  EXPECT_LE(mostHeld, kLimit + kCharge);
  EXPECT_GE(pauses, kCount * kCharge / (kLimit + kCharge));
}

// What waits to be sent is bounded: a server that takes nothing gets the
// messages the bound holds (or one message alone, however large), the next
// one is refused, and the connection fails with the reason, then closes.
TEST(WebSocketTest, ServerThatTakesNothingFailsTheConnection) {
  constexpr std::size_t kLimit = 256 * 1024;
  constexpr std::size_t kSize = 4 * 1024;
  constexpr std::size_t kLone = 2 * kLimit;
  rtc::testing::ScriptedServer server(rtc::testing::ScriptedServer::Behaviour::Silent);
  rtc::WebSocket::Configuration config;
  config.maxPendingSend = kLimit;
  rtc::WebSocket ws(config);
  Record record;
  Watch(ws, record);
  ws.open(server.Url());
  ASSERT_TRUE(record.WaitFor(1));
  ASSERT_EQ(record.Events()[0], "open");

  const std::string message(kSize, 'x');
  std::size_t sent = 0, most = 0;
  // The sockets' buffers fill first; 20,000 messages (80 MB) are far more
  // than they hold.
  while (ws.send(message)) {
    most = std::max(most, ws.pendingSend());
    ASSERT_LT(++sent, 20000u) << ws.pendingSend() << " bytes wait";
  }
  EXPECT_LE(most, kLimit);
  ASSERT_TRUE(record.WaitFor(3));
  const auto events = record.Events();
  EXPECT_EQ(events[1].rfind("error: WebSocket connection to 127.0.0.1:", 0), 0u) << events[1];
  EXPECT_NE(events[1].find("failed: the server takes nothing of what is sent: "), std::string::npos) << events[1];
  EXPECT_EQ(events[2], "closed");
  EXPECT_EQ(events.size(), 3u);
  EXPECT_FALSE(ws.isOpen());

  // A message larger than the bound goes when nothing waits.
  rtc::WebSocket other(config);
  Record otherRecord;
  Watch(other, otherRecord);
  other.open(server.Url());
  ASSERT_TRUE(otherRecord.WaitFor(1));
  ASSERT_EQ(otherRecord.Events()[0], "open");
  EXPECT_TRUE(other.send(rtc::binary(kLone)));
}

using rtc::testing::ScriptedServer;

// The most of a control ping's payload: the pongs owed are as large as they
// can be.
const std::string kPingPayload(125, 'p');
constexpr std::size_t kPongCharge = 125 + rtc::WebSocket::kMessageOverhead;

// True once `holds` has held without a break for `steady` (polled every
// millisecond), false when it has not by the deadline.
bool HoldsSteadily(const std::function<bool()>& holds, std::chrono::milliseconds steady,
                   std::chrono::seconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    if (!holds()) since = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() - since >= steady) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// The pong owed for a control ping counts toward the bound on what waits to
// be sent. Against a server that pings as fast as it can and never reads,
// the socket soon owes a pong that it cannot write (and reads nothing more
// meanwhile): that pong stays counted, and of the messages sent besides it
// one fewer fits under the bound than would without it.
TEST(WebSocketTest, PongsOwedCountTowardTheBound) {
  constexpr std::size_t kSize = 1000;
  constexpr std::size_t kCharge = kSize + rtc::WebSocket::kMessageOverhead;
  constexpr std::size_t kFit = 8;
  // Room for kFit + 1 messages without the pong, kFit with it.
  constexpr std::size_t kLimit = kPongCharge + (kFit + 1) * kCharge - 1;
  ScriptedServer::Options options;
  options.text = kPingPayload;
  ScriptedServer server(ScriptedServer::Behaviour::ControlPingFlood, options);
  rtc::WebSocket::Configuration config;
  config.maxPendingSend = kLimit;
  config.sendBufferSize = 4096;
  config.sendStallTimeout = 0ms;  // the bound alone ends the connection here
  rtc::WebSocket ws(config);
  Record record;
  Watch(ws, record);
  ws.open(server.Url());
  ASSERT_TRUE(record.WaitFor(1));
  ASSERT_EQ(record.Events()[0], "open");
  // Before the buffers are full the pongs come and go; then one stays.
  ASSERT_TRUE(HoldsSteadily([&] { return ws.pendingSend() == kPongCharge; }, 1s)) << ws.pendingSend();

  const std::string message(kSize, 'x');
  std::size_t sent = 0;
  while (ws.send(message)) ASSERT_LE(++sent, kFit + 1);
  EXPECT_EQ(sent, kFit);
  ASSERT_TRUE(record.WaitFor(3));
  const auto events = record.Events();
  EXPECT_NE(events[1].find("failed: the server takes nothing of what is sent: " +
                           std::to_string(kPongCharge + kFit * kCharge) + " bytes wait"),
            std::string::npos)
      << events[1];
  EXPECT_EQ(events[2], "closed");
  EXPECT_EQ(events.size(), 3u);
}

// A server that floods control pings and never reads: the socket's write of
// the pong owed makes no progress, and the reading waits for it, so nothing
// more ever comes or goes. Once the write has waited sendStallTimeout the
// connection fails with the reason, then closes; the client itself sends
// nothing. Over TLS the same.
class WebSocketPingFloodTest : public ::testing::TestWithParam<Scheme> {};

TEST_P(WebSocketPingFloodTest, ServerThatPingsAndNeverReadsFailsTheConnection) {
  constexpr auto kStall = 300ms;
  rtc::WebSocket::Configuration config;
  config.maxPendingSend = 1024 * 1024;
  config.sendBufferSize = 4096;
  config.sendStallTimeout = kStall;
  ScriptedServer::Options options;
  options.text = kPingPayload;
  std::unique_ptr<LocalServer> local;
  if (GetParam().secure) {
    // The local server makes its CA and a certificate for 127.0.0.1 beside
    // the CA's file.
    local = std::make_unique<LocalServer>();
    const std::string dir = local->CaFile().substr(0, local->CaFile().rfind('/') + 1);
    options.certificate = dir + "server.pem";
    options.key = dir + "server.key";
    config.caFile = local->CaFile();
  }
  ScriptedServer server(ScriptedServer::Behaviour::ControlPingFlood, options);
  rtc::WebSocket ws(config);
  Record record;
  Watch(ws, record);
  const auto start = std::chrono::steady_clock::now();
  ws.open(server.Url());
  ASSERT_TRUE(record.WaitFor(3));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const auto events = record.Events();
  EXPECT_EQ(events[0], "open");
  const std::string reason = " failed: the server has taken nothing of what is sent for 300 ms";
  EXPECT_EQ(events[1].rfind("error: WebSocket connection to 127.0.0.1:", 0), 0u) << events[1];
  EXPECT_EQ(events[1].size() - std::min(events[1].size(), reason.size()), events[1].rfind(reason)) << events[1];
  EXPECT_EQ(events[2], "closed");
  EXPECT_EQ(events.size(), 3u);
  EXPECT_FALSE(ws.isOpen());
  EXPECT_GE(elapsed, kStall);
  // A pong at most waits: the reading stopped with it.
  EXPECT_LE(ws.pendingSend(), kPongCharge);
}

INSTANTIATE_TEST_SUITE_P(Schemes, WebSocketPingFloodTest,
                         ::testing::Values(Scheme{"ws", false}, Scheme{"wss", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same flood from a server that reads: the writes of the pongs wait for
// the server often (the buffers are small), but each one goes on, so a
// connection that stays busy far longer than sendStallTimeout is healthy and
// stays open, with a pong at most waiting.
TEST(WebSocketTest, ServerThatPingsAndReadsKeepsTheConnection) {
  constexpr auto kStall = 1s;
  ScriptedServer::Options options;
  options.text = kPingPayload;
  ScriptedServer server(ScriptedServer::Behaviour::ControlPingFloodReading, options);
  rtc::WebSocket::Configuration config;
  config.maxPendingSend = 1024 * 1024;
  config.sendBufferSize = 4096;
  config.sendStallTimeout = kStall;
  rtc::WebSocket ws(config);
  Record record;
  Watch(ws, record);
  ws.open(server.Url());
  ASSERT_TRUE(record.WaitFor(1));
  ASSERT_EQ(record.Events()[0], "open");
  // Four times the stall's limit, the pongs flowing all along.
  std::size_t most = 0, halfway = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 4 * kStall) {
    most = std::max(most, ws.pendingSend());
    if (halfway == 0 && std::chrono::steady_clock::now() - start >= 2 * kStall) halfway = server.Received();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(record.Events(), std::vector<std::string>{"open"});
  EXPECT_TRUE(ws.isOpen());
  EXPECT_LE(most, kPongCharge);
  // Far more pongs than the buffers hold went through, in the second half
  // too.
  EXPECT_GE(server.Received(), 256u * 1024u);
  EXPECT_GT(server.Received(), halfway);
  // And the connection still carries a message.
  EXPECT_TRUE(ws.send(std::string("still here")));
}

// Letting a socket go never waits for the network, whatever state the
// server left it in. The upgrade's time-out is an hour here: a destructor that
// waited for that timer, or for an unanswered closing handshake, would not
// return within the minute the test allows.
struct TeardownCase {
  const char* name;
  ScriptedServer::Behaviour behaviour;
  // What the client has reported when it is let go.
  const char* reported;
};
void PrintTo(const TeardownCase& c, std::ostream* os) { *os << c.name; }
class WebSocketTeardownTest : public ::testing::TestWithParam<TeardownCase> {};

// Runs `f` on a thread of its own; true when it returned within `limit`.
bool ReturnsWithin(std::function<void()> f, std::chrono::seconds limit) {
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  std::thread([f = std::move(f), done] {
    f();
    done->set_value();
  }).detach();
  return future.wait_for(limit) == std::future_status::ready;
}

TEST_P(WebSocketTeardownTest, DestructorDoesNotWaitForTheServer) {
  ScriptedServer server(GetParam().behaviour);
  rtc::WebSocket::Configuration config;
  config.handshakeTimeout = std::chrono::hours(1);
  auto ws = std::make_shared<rtc::WebSocket>(config);
  Record record;
  Watch(*ws, record);
  ws->open(server.Url());
  const std::string reported = GetParam().reported;
  if (reported.empty()) {
    // The server has the upgrade request and answers nothing.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (server.Requests() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(server.Requests(), 1);
  } else {
    ASSERT_TRUE(record.WaitFor(1));
    EXPECT_EQ(record.Events()[0].rfind(reported, 0), 0u) << record.Events()[0];
  }
  ASSERT_TRUE(ReturnsWithin([ws = std::move(ws)]() mutable { ws.reset(); }, 60s));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, WebSocketTeardownTest,
    ::testing::Values(TeardownCase{"UpgradeAnsweredWith200", ScriptedServer::Behaviour::Http200, "error: "},
                      TeardownCase{"UpgradeAnsweredWithJunk", ScriptedServer::Behaviour::Junk, "error: "},
                      TeardownCase{"UpgradeNeverAnswered", ScriptedServer::Behaviour::Stall, ""},
                      TeardownCase{"CloseNeverAnswered", ScriptedServer::Behaviour::Silent, "open"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
