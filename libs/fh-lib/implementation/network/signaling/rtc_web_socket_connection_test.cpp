#include "libs/fh-lib/implementation/network/signaling/rtc_web_socket_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "app/far-hand-client/implementation/testing/wait_until.h"
#include "libs/rtc/test_web_socket_server.h"

namespace vuri {
namespace farhand {
namespace {

using namespace std::chrono_literals;
using rtc::testing::ScriptedServer;

// A server that sends faster than the logic thread handles: while the logic
// thread is held, what waits for it stays within the bound (plus the message
// being read); once it runs, every message arrives, in order.
class SocketBackPressureTest : public ::testing::Test, public testing::FakeAppContext {
 protected:
  testing::LogCapture log;
  EventSubscriptionList watch{events};
};

TEST_F(SocketBackPressureTest, HeldLogicThreadHoldsBackTheServer) {
  constexpr std::size_t kSize = 256 * 1024;
  constexpr std::size_t kCount = 64;  // 16 MiB
  constexpr std::size_t kCharge = kSize + rtc::WebSocket::kMessageOverhead;
  ScriptedServer::Options flood;
  flood.count = kCount;
  flood.size = kSize;
  ScriptedServer server(ScriptedServer::Behaviour::Flood, flood);
  std::size_t received = 0;
  bool inOrder = true;
  RtcWebSocketConnection connection(context, server.Url());
  watch.Connect<RtcWebSocketConnection::MessageString>([&](const RtcWebSocketConnection::MessageString& m) {
    inOrder = inOrder && m.data.rfind(std::to_string(received) + ":", 0) == 0 && m.data.size() == kSize;
    ++received;
  });

  // The logic thread is held: the socket stops reading, and everything it
  // read reaches the logic queue, which holds the Open event and two closures
  // per message (its event, then its acknowledgement).
  const auto queued = [&] { return (queue.Size() - 1) / 2; };
  ASSERT_TRUE(testing::WaitUntil([&] { return connection.ReceivePaused() && queued() * kCharge == connection.PendingReceive(); }));
  EXPECT_LE(queued() * kSize, RtcWebSocketConnection::kMaxPendingReceive + kSize);
  EXPECT_LT(queued(), kCount);

  // The logic thread runs: each handled message lets reading go on.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (received < kCount && std::chrono::steady_clock::now() < deadline) {
    auto batch = queue.TakeAll();
    for (auto& closure : batch) closure();
    if (batch.empty()) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(received, kCount);
  EXPECT_TRUE(inOrder);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
