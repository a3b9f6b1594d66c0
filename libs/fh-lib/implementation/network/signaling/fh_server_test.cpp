#include "libs/fh-lib/implementation/network/signaling/fh_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "libs/quillet/quillet/utils/co_invoker.h"
#include "tools/signaling-server/local_server_process.h"

namespace vuri {
namespace farhand {
namespace {

using Server = signaling_server::testing::LocalServerProcess;
using namespace std::chrono_literals;

// The client side: an application context whose logic queue the test runs,
// and one stage coroutine.
class FhServerTest : public ::testing::Test, public testing::FakeAppContext {
 protected:
  // Runs the logic queue until `done` holds or 20 s pass.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      auto batch = queue.TakeAll();
      for (auto& closure : batch) closure();
      if (batch.empty()) std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  // Runs the logic queue for `time` (to show that nothing more comes).
  void RunFor(std::chrono::milliseconds time) { RunUntil([] { return false; }, time); }

  // Starts the stage: connect to `url`, then `body`.
  void StartStage(const std::string& url, const std::string& ca, std::function<void(FhServer&)> body) {
    stage.Start(
        [this, url, ca, body] {
          server.emplace(context, url, ca);
          opened = true;
          body(*server);
        },
        [](bool) {});
  }

  // Every event list the signaling client subscribes to is empty.
  void ExpectNoSubscriptions() {
    EXPECT_EQ(events.GetList<RtcWebSocketConnection::Open>().Size(), 0u);
    EXPECT_EQ(events.GetList<RtcWebSocketConnection::Error>().Size(), 0u);
    EXPECT_EQ(events.GetList<RtcWebSocketConnection::Closed>().Size(), 0u);
    EXPECT_EQ(events.GetList<RtcWebSocketConnection::MessageString>().Size(), 0u);
    EXPECT_EQ(events.GetList<RtcWebSocketConnection::MessageBinary>().Size(), 0u);
    EXPECT_EQ(events.GetList<SignalingError>().Size(), 0u);
    EXPECT_EQ(events.GetList<ObtainConnectionPing>().Size(), 0u);
    EXPECT_EQ(events.GetList<RegisterResult>().Size(), 0u);
  }

  testing::LogCapture log;
  std::optional<FhServer> server;
  CoInvoker stage{co, L"PipelineStage"};
  bool opened = false;
  std::optional<ConnectionID> id;
  std::vector<std::string> errors;
  EventSubscriptionList watch{events};

  void TearDown() override {
    stage.Stop();
    server.reset();
  }
};

struct Scheme {
  const char* name;
  bool secure;
};
void PrintTo(const Scheme& s, std::ostream* os) { *os << s.name; }
class FhServerSchemeTest : public FhServerTest, public ::testing::WithParamInterface<Scheme> {};

TEST_P(FhServerSchemeTest, RegistrationReturnsTheAssignedId) {
  Server local(SIGNALING_SERVER_PATH);
  StartStage(GetParam().secure ? local.Wss() : local.Ws(), local.CaFile(), [this](FhServer& s) { id = s.Register(); });
  ASSERT_TRUE(RunUntil([&] { return id.has_value(); })) << log.Dump().size();
  EXPECT_EQ(id->size(), 9u);  // the local server hands out nine-digit codes
  EXPECT_EQ(local.Count("OPEN " + *id), 1);
  EXPECT_TRUE(log.Has(L"SEND vuri::farhand::RegisterRequest..."));
}

INSTANTIATE_TEST_SUITE_P(Schemes, FhServerSchemeTest, ::testing::Values(Scheme{"ws", false}, Scheme{"wss", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FhServerTest, EveryPingGetsExactlyOnePong) {
  Server local(SIGNALING_SERVER_PATH, {"--ping-interval-ms", "30", "--ping-count", "3"});
  StartStage(local.Ws(), {}, [this](FhServer& s) { id = s.Register(); });
  ASSERT_TRUE(RunUntil([&] { return id && local.Count("RECV " + *id, "\"value0\": 16,") >= 3; }));
  RunFor(300ms);
  EXPECT_EQ(local.Count("SEND " + *id, "\"value0\":15,"), 3);
  EXPECT_EQ(local.Count("RECV " + *id, "\"value0\": 16,"), 3);
  EXPECT_EQ(log.Count(L"SEND vuri::farhand::ObtainConnectionPong..."), 3);
}

TEST_F(FhServerTest, ServerErrorIsLoggedByNameAndRaised) {
  Server local(SIGNALING_SERVER_PATH, {"--register-errors", "1"});
  // Each frame's error, once (every FhServer turns it into its own ServerError).
  std::vector<SignalingErrorType> codes;
  watch.Connect<SignalingError>([&](const SignalingError& e) { codes.push_back(e.code); });
  StartStage(local.Ws(), {}, [this](FhServer& s) { id = s.Register(); });
  ASSERT_TRUE(RunUntil([&] { return !codes.empty(); }));
  EXPECT_EQ(codes, std::vector<SignalingErrorType>{SignalingErrorType::REGISTER_FAIL});
  EXPECT_TRUE(log.Has(L"SIGNALING ERROR: REGISTER_FAIL"));
  EXPECT_FALSE(id.has_value());  // the error is no answer to the request
}

TEST_F(FhServerTest, GarbageFrameIsLoggedAndTheNextFrameStillDecodes) {
  Server local(SIGNALING_SERVER_PATH, {"--garbage-after-register", "--ping-interval-ms", "30", "--ping-count", "1"});
  StartStage(local.Ws(), {}, [this](FhServer& s) { id = s.Register(); });
  ASSERT_TRUE(RunUntil([&] { return id && local.Count("RECV " + *id, "\"value0\": 16,") == 1; }));
  EXPECT_EQ(log.Count(L"EVENT HANDLE EXCEPTION vuri::farhand::RtcWebSocketConnection::MessageString: "
                      L"rapidjson internal assertion failure: IsObject()"),
            1);
}

TEST_F(FhServerTest, ServerThatGoesAwayRaisesTheErrorEvent) {
  Server local(SIGNALING_SERVER_PATH);
  watch.Connect<FhServer::Error>([&](const FhServer::Error& e) { errors.push_back(e.text); });
  StartStage(local.Ws(), {}, [this](FhServer& s) { id = s.Register(); });
  ASSERT_TRUE(RunUntil([&] { return id.has_value(); }));
  local.Stop();
  ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
  RunFor(100ms);
  // The library reports the error, then the close (an empty text).
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_FALSE(errors[0].empty());
  EXPECT_EQ(errors[1], "");
}

TEST_F(FhServerTest, DestroyingTheClientWhileARequestWaitsLeavesNoSubscription) {
  Server local(SIGNALING_SERVER_PATH, {"--register-errors", "1"});
  StartStage(local.Ws(), {}, [this](FhServer& s) { id = s.Register(); });
  ASSERT_TRUE(RunUntil([&] { return log.Has(L"SIGNALING ERROR: REGISTER_FAIL"); }));
  server.reset();  // the stage still waits inside Register
  EXPECT_TRUE(stage.HasCoroutine());
  stage.Stop();  // the pipeline abandons the stage
  ExpectNoSubscriptions();
  EXPECT_FALSE(id.has_value());
}

TEST_F(FhServerTest, ServerWithACertificateFromAnUnknownCaIsRefused) {
  Server local(SIGNALING_SERVER_PATH);
  watch.Connect<FhServer::Error>([&](const FhServer::Error& e) { errors.push_back(e.text); });
  StartStage(local.Wss(), {}, [this](FhServer& s) { id = s.Register(); });
  ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(errors[0].rfind("TLS certificate of 127.0.0.1 refused: ", 0), 0u) << errors[0];
  EXPECT_FALSE(opened);
  stage.Stop();  // abandoned while the constructor waits for the socket
  ExpectNoSubscriptions();
}

// Two clients of one server: relays reach the receiver verbatim; an unknown
// receiver and a sender that claims another id are refused; TURN
// credentials stay out of the server's log.
TEST_F(FhServerTest, RelaysReachTheReceiverAndFalseSendersAreRefused) {
  Server local(SIGNALING_SERVER_PATH);
  std::optional<FhServer> other;
  std::optional<ConnectionID> otherId;
  std::optional<ConnectionData> received;
  CoInvoker receiver{co, L"Receiver"};
  receiver.Start(
      [&] {
        other.emplace(context, local.Ws());
        otherId = other->Register();
        received = other->WaitForConnectionData();
      },
      [](bool) {});
  // One registration at a time: answers are matched by their type alone.
  ASSERT_TRUE(RunUntil([&] { return otherId.has_value(); }));
  StartStage(local.Ws(), {}, [this](FhServer& s) { id = s.Register(); });
  ASSERT_TRUE(RunUntil([&] { return id.has_value(); }));
  ASSERT_NE(*id, *otherId);
  // Each frame's error, once (every FhServer turns it into its own ServerError).
  std::vector<SignalingErrorType> codes;
  watch.Connect<SignalingError>([&](const SignalingError& e) { codes.push_back(e.code); });

  const TurnServer turn{"127.0.0.1", 3478, "turn-user", "turn-secret", static_cast<ProtocolType>(0)};
  server->SendConnectionData(*id, "no-such-client", PeerInfo{*id, {}, std::nullopt}, turn);
  server->SendConnectionData(*otherId, *otherId, PeerInfo{*id, {}, std::nullopt}, turn);
  ASSERT_TRUE(RunUntil([&] { return codes.size() == 2; }));
  EXPECT_EQ(codes, (std::vector<SignalingErrorType>{SignalingErrorType::RECEIVER_NOT_REGISTERED,
                                                    SignalingErrorType::SENDER_NOT_REGISTERED}));
  EXPECT_FALSE(received.has_value());

  server->SendConnectionData(*id, *otherId, PeerInfo{*id, {}, std::nullopt}, turn);
  ASSERT_TRUE(RunUntil([&] { return received.has_value(); }));
  EXPECT_EQ(received->peer.id, *id);
  EXPECT_EQ(received->turnServer.password, "turn-secret");
  // The server logs the relay as it sends it: the receiver may have the
  // message before the line has come through the server's output.
  const std::string relayed = "RELAY " + *id + " " + *otherId + ": message 4, ";
  EXPECT_TRUE(RunUntil([&] { return local.Count(relayed) >= 1; }));
  std::string lines;
  for (const auto& l : local.Lines()) lines += l + "\n";
  EXPECT_EQ(local.Count(relayed), 1) << lines;
  EXPECT_EQ(local.Count("", "turn-secret"), 0);
  receiver.Stop();
  other.reset();
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
