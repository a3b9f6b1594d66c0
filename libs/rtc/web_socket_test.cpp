#include "libs/rtc/web_socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <cstdio>
#include <string>
#include <vector>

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

}  // namespace
