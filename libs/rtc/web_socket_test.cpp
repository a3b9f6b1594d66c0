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

// Letting a socket go never waits for the network, whatever state the
// server left it in. The upgrade's time-out is an hour here: a destructor that
// waited for that timer, or for an unanswered closing handshake, would not
// return within the minute the test allows.
using rtc::testing::ScriptedServer;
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
