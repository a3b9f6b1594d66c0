#include "libs/fh-lib/implementation/network/stages/server_stages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "libs/quillet/quillet/utils/pipeline.h"
#include "tools/signaling-server/local_server_process.h"

namespace vuri {
namespace farhand {
namespace {

using Server = signaling_server::testing::LocalServerProcess;
using namespace std::chrono_literals;
using ServerPipeline = Pipeline<Stage::ServerConnectReconnect, Stage::ServerRegister>;

// Connect and register against the local server, with a short reconnect
// delay.
class ServerStagesTest : public ::testing::Test, public testing::FakeAppContext {
 protected:
  void Start(const std::string& url) {
    watch.Connect<Events::Network::LocalIdChange>([this](const Events::Network::LocalIdChange& e) { ids.push_back(e.id); });
    watch.Connect<Events::Network::Reconnect>([this](const Events::Network::Reconnect&) { ++reconnects; });
    pipeline = std::make_unique<PipelineWrapper<ServerPipeline>>(
        context, ServerPipeline::Stages{
                     std::make_unique<Stage::ServerConnectReconnect>(context, network, url, 5, "", 100ms),
                     std::make_unique<Stage::ServerRegister>(context, network)});
  }
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      auto batch = queue.TakeAll();
      for (auto& closure : batch) closure();
      if (batch.empty()) std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  void TearDown() override { pipeline.reset(); }

  testing::LogCapture log;
  EventSubscriptionList watch{events};
  std::vector<std::string> ids;
  int reconnects = 0;
  NetworkContext network;
  std::unique_ptr<IPipelineWrapper> pipeline;
};

TEST_F(ServerStagesTest, ServerErrorOnRegistrationLeadsToANewRegistration) {
  Server local(SIGNALING_SERVER_PATH, {"--register-errors", "1"});
  Start(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return !ids.empty(); })) << std::string(log.Dump().size(), '.');
  EXPECT_EQ(ids[0].size(), 9u);  // the local server hands out nine-digit codes
  EXPECT_EQ(network.mLocalId, ids[0]);
  EXPECT_EQ(local.Count("OPEN "), 2);  // a new connection for the new registration
  const int error = log.IndexOf(L"SIGNALING ERROR: REGISTER_FAIL");
  ASSERT_GE(error, 0);
  EXPECT_LT(error, log.IndexOf(L"Rollback 1 -> 0"));
  EXPECT_EQ(log.Count(L"REGISTERING..."), 2);
  EXPECT_TRUE(log.Has(L"END!"));
}

TEST_F(ServerStagesTest, ServerThatGoesAwayIsReconnectedAfterTheDelay) {
  Server local(SIGNALING_SERVER_PATH);
  Start(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return !ids.empty(); }));
  local.Stop();
  ASSERT_TRUE(RunUntil([&] { return log.Has(L"Reconnect #2"); }));
  EXPECT_LT(log.IndexOf(L"Reconnect #1"), log.IndexOf(L"Reconnect #2"));
  EXPECT_GE(reconnects, 2);
  EXPECT_FALSE(network.mServer.has_value());
}

TEST(ServerStagesDefaultsTest, ReconnectDelayIsFiveSeconds) {
  EXPECT_EQ(Stage::ServerConnectReconnect::kReconnectDelay, std::chrono::seconds(5));
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
