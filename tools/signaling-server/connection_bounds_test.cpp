// The server program on 127.0.0.1 under connections that hold what it has
// without serving a session: senders that relay once and close.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tools/signaling-server/local_server_process.h"
#include "tools/signaling-server/outbox.h"
#include "tools/signaling-server/test_peer.h"

namespace {

using signaling_server::Outbox;
using signaling_server::testing::LocalServerProcess;
using signaling_server::testing::Peer;
using signaling_server::testing::Relay;
using signaling_server::testing::Settle;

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
