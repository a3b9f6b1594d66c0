#include "libs/fh-lib/implementation/network/stages/server_stages.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "libs/fh-lib/implementation/network/stages/client_stages.h"
#include "libs/fh-lib/implementation/network/testing/manual_timers.h"
#include "libs/quillet/quillet/utils/pipeline.h"
#include "libs/rtc/test_ports.h"
#include "libs/rtc/test_web_socket_server.h"
#include "tools/signaling-server/local_server_process.h"

namespace vuri {
namespace farhand {
namespace {

using Server = signaling_server::testing::LocalServerProcess;
using namespace std::chrono_literals;
// What follows the registration in the client's pipeline, so that a
// registration update can roll back to it.
struct Registered {
  struct Rollback {};
  static constexpr bool Repeatable = false;
  void Do() {}
  void Reset() {}
};
using ServerPipeline = Pipeline<Stage::ServerConnectReconnect, Stage::ServerRegister, Registered>;
using rtc::testing::ScriptedServer;

using testing::ManualTimers;

// Connect and register against the local server, with a short reconnect
// delay.
class ServerStagesTest : public ::testing::Test, public testing::FakeAppContext {
 protected:
  void Start(const std::string& url) { Start(url, {}, 100ms, {}); }
  void Start(const std::string& url, SignalingSocketSettings socket, std::chrono::steady_clock::duration delay,
             Stage::ServerConnectReconnect::TimerFactory timers,
             std::chrono::steady_clock::duration answerTimeout = Stage::ServerRegister::kAnswerTimeout) {
    watch.Connect<Events::Network::LocalIdChange>([this](const Events::Network::LocalIdChange& e) { ids.push_back(e.id); });
    watch.Connect<Events::Network::Reconnect>([this](const Events::Network::Reconnect&) { ++reconnects; });
    // As the client's network controller does: a stopped connection
    // registers again.
    watch.Connect<Events::Network::StopConnection>(
        [this](const Events::Network::StopConnection&) { events.Emit<Events::Network::UpdateRegistration>(); });
    pipeline = std::make_unique<PipelineWrapper<ServerPipeline>>(
        context, ServerPipeline::Stages{std::make_unique<Stage::ServerConnectReconnect>(
                                            context, network, url, 5, std::move(socket), delay, std::move(timers)),
                                        std::make_unique<Stage::ServerRegister>(context, network, answerTimeout),
                                        std::make_unique<Registered>()});
  }
  // Runs the logic queue until `done` holds; notes the most that the
  // client's sent messages held meanwhile, between batches.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      auto batch = queue.TakeAll();
      for (auto& closure : batch) closure();
      if (network.mServer) {
        mostPendingSend = std::max(mostPendingSend, network.mServer->GetSignalServerProcessor()->PendingSend());
      }
      if (batch.empty()) std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  void TearDown() override { pipeline.reset(); }

  testing::LogCapture log;
  EventSubscriptionList watch{events};
  std::vector<std::string> ids;
  int reconnects = 0;
  std::size_t mostPendingSend = 0;
  NetworkContext network;
  std::unique_ptr<IPipelineWrapper> pipeline;
};

TEST_F(ServerStagesTest, ServerErrorOnRegistrationLeadsToANewRegistration) {
  Server local(SIGNALING_SERVER_PATH, {"--register-errors", "1"});
  Start(local.Ws());
  // The pipeline goes through to its end once the new registration is taken.
  ASSERT_TRUE(RunUntil([&] { return !ids.empty() && log.Has(L"END!"); })) << std::string(log.Dump().size(), '.');
  EXPECT_EQ(ids[0].size(), 9u);  // the local server hands out nine-digit codes
  EXPECT_EQ(network.mLocalId, ids[0]);
  EXPECT_EQ(local.Count("OPEN "), 2);  // a new connection for the new registration
  const int error = log.IndexOf(L"SIGNALING ERROR: REGISTER_FAIL");
  ASSERT_GE(error, 0);
  EXPECT_LT(error, log.IndexOf(L"Rollback 1 -> 0"));
  EXPECT_EQ(log.Count(L"REGISTERING..."), 2);
  EXPECT_EQ(reconnects, 1);  // after the reconnect delay, as after a failed connection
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

// Every form of failure, before or after the upgrade, and every failed
// registration on an open connection, ends its attempt with one reconnect
// five seconds later: the logic thread is never held up by the failed
// connection's teardown (the upgrade's time-out is an hour in the rows where
// the failure comes from the server's answer), and the next attempt starts
// when that one timer fires, never before. Each failed attempt logs its
// reason once, and what the client's messages hold while they wait for the
// server stays within the socket's bound: a server that pings as fast as it
// can and never reads fails the connection once that bound is reached. A
// server that floods WebSocket control pings and never reads stops the
// client's reading (the pong owed waits in the socket's write), and the
// connection fails once that write has made no progress for the socket's
// stall time-out (short here, 30 s by default).
struct FailureCase {
  const char* name;
  // No server: the attempt is refused.
  bool refused;
  ScriptedServer::Behaviour behaviour;
  std::chrono::milliseconds handshakeTimeout;
  // The line each failed attempt logs (the port left out).
  const wchar_t* logged;
  const wchar_t* reason;
  // TLS with the local server's certificate, which does not name 127.0.0.2.
  bool tls = false;
  std::size_t size = 0;
  // What the server sends (ScriptedServer::Options::text).
  std::string text = {};
  // SignalingSocketSettings::sendStallTimeout.
  std::chrono::milliseconds sendStallTimeout = std::chrono::seconds(30);
  // Further messages the server sends after `text` (ScriptedServer::Options::then).
  std::vector<std::string> then = {};
  // How long the client waits for the registration's answer.
  std::chrono::milliseconds answerTimeout = std::chrono::seconds(30);
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
class ServerFailureTest : public ServerStagesTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  // Outlives the pipeline, which TearDown destroys.
  ManualTimers timers;
};

// A loopback port that nobody listens on: bound, then released.
std::string RefusedUrl() {
  return "ws://127.0.0.1:" + std::to_string(rtc::testing::UnusedLoopbackPort()) + "/signaling/";
}

TEST_P(ServerFailureTest, AttemptsComeOneReconnectDelayApart) {
  const FailureCase& row = GetParam();
  std::unique_ptr<Server> local;
  ScriptedServer::Options options;
  options.size = row.size;
  options.text = row.text;
  options.then = row.then;
  SignalingSocketSettings socket;
  socket.handshakeTimeout = row.handshakeTimeout;
  socket.sendStallTimeout = row.sendStallTimeout;
  // What the kernel holds of a connection that the server does not read is
  // its send buffer: a small one keeps a flood of pongs short.
  socket.sendBufferSize = 16 * 1024;
  if (row.tls) {
    // The local server makes its CA and a certificate for 127.0.0.1, ::1 and
    // localhost beside the CA's file.
    local = std::make_unique<Server>(SIGNALING_SERVER_PATH);
    const std::string dir = local->CaFile().substr(0, local->CaFile().rfind('/') + 1);
    options.certificate = dir + "server.pem";
    options.key = dir + "server.key";
    options.address = "127.0.0.2";
    socket.caFile = local->CaFile();
  }
  std::unique_ptr<ScriptedServer> server;
  if (!row.refused) server = std::make_unique<ScriptedServer>(row.behaviour, options);
  Start(server ? server->Url() : RefusedUrl(), socket, Stage::ServerConnectReconnect::kReconnectDelay,
        timers.Factory(), row.answerTimeout);
  constexpr std::size_t kAttempts = 3;
  for (std::size_t attempt = 1; attempt <= kAttempts; ++attempt) {
    ASSERT_TRUE(RunUntil([&] { return timers.Delays().size() == attempt; }))
        << "attempt " << attempt << ", registrations so far " << log.Count(L"REGISTERING...");
    EXPECT_EQ(log.Count(L"CONNECTING TO FH..."), static_cast<int>(attempt));
    ASSERT_TRUE(timers.FireNewest());
  }
  ASSERT_TRUE(RunUntil([&] { return log.Count(L"CONNECTING TO FH...") == kAttempts + 1; }));
  EXPECT_EQ(timers.Delays(), std::vector<Sleeper::Duration>(kAttempts, std::chrono::seconds(5)));
  EXPECT_EQ(reconnects, static_cast<int>(kAttempts));
  if (server) {
    EXPECT_GE(server->Accepted(), static_cast<int>(kAttempts));
  }
  EXPECT_EQ(log.Count(L"SIGNALING CONNECTION "), static_cast<int>(kAttempts)) << log.Dump();
  EXPECT_EQ(log.Count(row.logged), static_cast<int>(kAttempts)) << log.Dump();
  EXPECT_EQ(log.Count(row.reason), static_cast<int>(kAttempts)) << log.Dump();
  EXPECT_LE(mostPendingSend, RtcWebSocketConnection::kMaxPendingSend);
}

constexpr std::chrono::milliseconds kHour = std::chrono::hours(1);
INSTANTIATE_TEST_SUITE_P(
    Forms, ServerFailureTest,
    ::testing::Values(
        FailureCase{"Refused", true, ScriptedServer::Behaviour::Reset, kHour,
                    L"SIGNALING CONNECTION FAILED: cannot connect to 127.0.0.1:", L": Connection refused"},
        FailureCase{"Reset", false, ScriptedServer::Behaviour::Reset, kHour,
                    L"SIGNALING CONNECTION FAILED: WebSocket handshake with 127.0.0.1 failed: ",
                    L"Connection reset by peer"},
        FailureCase{"UpgradeAnsweredWith200", false, ScriptedServer::Behaviour::Http200, kHour,
                    L"SIGNALING CONNECTION FAILED: WebSocket handshake with 127.0.0.1 failed: ", L"declined"},
        FailureCase{"UpgradeAnsweredWithJunk", false, ScriptedServer::Behaviour::Junk, kHour,
                    L"SIGNALING CONNECTION FAILED: WebSocket handshake with 127.0.0.1 failed: ", L"bad version"},
        FailureCase{"UpgradeNeverAnswered", false, ScriptedServer::Behaviour::Stall, 200ms,
                    L"SIGNALING CONNECTION FAILED: WebSocket handshake with 127.0.0.1 failed: ", L"timeout"},
        FailureCase{"CloseFrame", false, ScriptedServer::Behaviour::CloseFrame, kHour,
                    L"SIGNALING CONNECTION CLOSED BY THE SERVER", L"SIGNALING CONNECTION CLOSED BY THE SERVER"},
        FailureCase{"MessageTooLarge", false, ScriptedServer::Behaviour::TooLarge, kHour,
                    L"SIGNALING CONNECTION FAILED: WebSocket connection to 127.0.0.1:", L"exceeded", false,
                    5 * 1024 * 1024},
        FailureCase{"TextNotUtf8", false, ScriptedServer::Behaviour::InvalidUtf8, kHour,
                    L"SIGNALING CONNECTION FAILED: WebSocket connection to 127.0.0.1:", L"utf8"},
        FailureCase{"TlsCertificateOfAnotherHost", false, ScriptedServer::Behaviour::Stall, kHour,
                    L"SIGNALING CONNECTION FAILED: TLS certificate of 127.0.0.2 refused: IP address mismatch",
                    L"IP address mismatch", true},
        FailureCase{"PingsAndNeverReads", false, ScriptedServer::Behaviour::PingFlood, kHour,
                    L"SIGNALING CONNECTION FAILED: WebSocket connection to 127.0.0.1:",
                    L"the server takes nothing of what is sent", false, 0, R"({"value0":15,"value1":{}})"},
        FailureCase{"ControlPingsAndNeverReads", false, ScriptedServer::Behaviour::ControlPingFlood, kHour,
                    L"SIGNALING CONNECTION FAILED: WebSocket connection to 127.0.0.1:",
                    L"failed: the server has taken nothing of what is sent for 250 ms", false, 0,
                    "a control ping of the flood", 250ms},
        // The server answers the registration: with its error REGISTER_FAIL,
        // or with a code that is no code (raised as REGISTER_FAIL).
        FailureCase{"RegistrationAnsweredWithRegisterFail", false, ScriptedServer::Behaviour::Answer, kHour,
                    L"SIGNALING CONNECTION FAILED: the server refused the registration (REGISTER_FAIL)",
                    L"refused the registration", false, 0, R"({"value0":9,"value1":{"code":7}})"},
        FailureCase{"RegistrationAnsweredWithAnEmptyCode", false, ScriptedServer::Behaviour::Answer, kHour,
                    L"SIGNALING CONNECTION FAILED: the server refused the registration (REGISTER_FAIL)",
                    L"the registration answer's code is no code (0 bytes)", false, 0,
                    R"({"value0":1,"value1":{"id":""}})"},
        FailureCase{"RegistrationAnsweredWithSixtyFourSpaces", false, ScriptedServer::Behaviour::Answer, kHour,
                    L"SIGNALING CONNECTION FAILED: the server refused the registration (REGISTER_FAIL)",
                    L"the registration answer's code is no code (64 bytes)", false, 0,
                    R"({"value0":1,"value1":{"id":")" + std::string(64, ' ') + R"("}})"},
        FailureCase{"RegistrationAnsweredWithALongCode", false, ScriptedServer::Behaviour::Answer, kHour,
                    L"SIGNALING CONNECTION FAILED: the server refused the registration (REGISTER_FAIL)",
                    L"the registration answer's code is no code (20000 bytes)", false, 0,
                    R"({"value0":1,"value1":{"id":")" + std::string(20000, '7') + R"("}})"},
        // The server takes the registration and sends an error at once, every
        // time: without a pause the client would register again on the same
        // connection as fast as the server answers.
        FailureCase{"ErrorRightAfterEachRegistration", false, ScriptedServer::Behaviour::Answer, kHour,
                    L"SIGNALING CONNECTION FAILED: the server sent an error right after the registration "
                    L"(RECEIVER_DISCONNECTED)",
                    L"right after the registration", false, 0, R"({"value0":1,"value1":{"id":"702541164"}})",
                    std::chrono::seconds(30), {R"({"value0":9,"value1":{"code":5}})"}},
        // The same, with relayed messages of the client refused before each
        // error: the refusals fail nothing, the error after them does.
        FailureCase{"RelaysRefusedThenAnErrorAfterEachRegistration", false, ScriptedServer::Behaviour::Answer, kHour,
                    L"SIGNALING CONNECTION FAILED: the server sent an error right after the registration "
                    L"(RECEIVER_DISCONNECTED)",
                    L"right after the registration", false, 0, R"({"value0":1,"value1":{"id":"702541164"}})",
                    std::chrono::seconds(30),
                    {R"({"value0":9,"value1":{"code":2}})", R"({"value0":9,"value1":{"code":2}})",
                     R"({"value0":9,"value1":{"code":5}})"}},
        // The server takes the connection and never answers the registration.
        FailureCase{"RegistrationNeverAnswered", false, ScriptedServer::Behaviour::Silent, kHour,
                    L"SIGNALING CONNECTION FAILED: the server did not answer the registration within 200 ms",
                    L"did not answer the registration", false, 0, "", std::chrono::seconds(30), {}, 200ms}),
    [](const auto& info) { return std::string(info.param.name); });

// With a session id the client asks the server for its own profile after the
// registration. A server that answers the registration and never the profile
// request fails the attempt once the answer time-out has passed (200 ms
// here), and the client connects again after the reconnect delay, as after
// an unanswered registration.
TEST(ProfileRequestTest, AProfileRequestNeverAnsweredFailsTheAttempt) {
  using ProfilePipeline = Pipeline<Stage::ServerConnectReconnect, Stage::ServerRegister, Stage::GetProfileData>;
  testing::LogCapture log;
  ManualTimers timers;
  testing::FakeAppContext app;
  NetworkContext network;
  ScriptedServer::Options options;
  options.text = SignalingSerialization().Serialize(RegisterResult{"702541164"});
  ScriptedServer server(ScriptedServer::Behaviour::Answer, options);
  auto pipeline = std::make_unique<PipelineWrapper<ProfilePipeline>>(
      app.context,
      ProfilePipeline::Stages{
          std::make_unique<Stage::ServerConnectReconnect>(app.context, network, server.Url(), 5,
                                                          SignalingSocketSettings{},
                                                          Stage::ServerConnectReconnect::kReconnectDelay,
                                                          timers.Factory()),
          std::make_unique<Stage::ServerRegister>(app.context, network),
          std::make_unique<Stage::GetProfileData>(app.context, network, L"session-1", 200ms)});
  const auto runUntil = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      auto batch = app.queue.TakeAll();
      for (auto& closure : batch) closure();
      if (batch.empty()) std::this_thread::sleep_for(2ms);
    }
    return true;
  };
  for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
    ASSERT_TRUE(runUntil([&] { return timers.Delays().size() == attempt; })) << "attempt " << attempt;
    ASSERT_TRUE(timers.FireNewest());
  }
  ASSERT_TRUE(runUntil([&] { return log.Count(L"CONNECTING TO FH...") == 3; }));
  EXPECT_EQ(log.Count(L"SIGNALING CONNECTION FAILED: the server did not answer the profile request within 200 ms"),
            2)
      << log.Count(L"SIGNALING CONNECTION FAILED");
  EXPECT_EQ(timers.Delays(), std::vector<Sleeper::Duration>(2, std::chrono::seconds(5)));
  pipeline.reset();
}

// The registration answer's code reaches the client (LocalIdChange, which
// the dialog shows, and the network context) only when it is a plausible
// code: printable ASCII, and not only spaces. Any other answer is a server
// error of the registration: logged, a failed attempt (Reconnect, no
// StopConnection), and a new connection that registers again after the
// reconnect delay (ServerFailureTest times it); the code itself goes nowhere.
struct CodeCase {
  const char* name;
  std::string code;
  bool taken;
};
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }
class RegistrationAnswerTest : public ServerStagesTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(RegistrationAnswerTest, OnlyAPlausibleCodeIsTaken) {
  const CodeCase& row = GetParam();
  ScriptedServer::Options options;
  options.text = SignalingSerialization().Serialize(RegisterResult{row.code});
  ScriptedServer server(ScriptedServer::Behaviour::Answer, options);
  std::vector<SignalingErrorType> errors;
  int stops = 0;
  watch.Connect<FhServer::ServerError>([&](const FhServer::ServerError& e) { errors.push_back(e.code); })
      .Connect<Events::Network::StopConnection>([&](const Events::Network::StopConnection&) { ++stops; });
  Start(server.Url());
  if (row.taken) {
    ASSERT_TRUE(RunUntil([&] { return !ids.empty(); })) << log.Dump();
    EXPECT_EQ(ids, std::vector<std::string>{row.code});
    EXPECT_EQ(network.mLocalId, row.code);
    EXPECT_TRUE(errors.empty());
    return;
  }
  ASSERT_TRUE(RunUntil([&] { return errors.size() >= 2 && server.Accepted() >= 2; })) << log.Dump();
  EXPECT_TRUE(ids.empty());
  EXPECT_TRUE(network.mLocalId.empty());
  EXPECT_EQ(errors[0], SignalingErrorType::REGISTER_FAIL);
  EXPECT_EQ(stops, 0);
  EXPECT_GE(reconnects, 1);
  EXPECT_GE(log.Count(L"SIGNALING ERROR: REGISTER_FAIL: the registration answer's code is no code"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RegistrationAnswerTest,
    ::testing::Values(CodeCase{"NineDigits", "702541164", true}, CodeCase{"Spaced", "702 541 164", true},
                      CodeCase{"ConnectionIdentity", "30f5a947-a1cd-4713-ab9e-08f7ef23152f", true},
                      CodeCase{"SixtyFourCharacters", std::string(64, '7'), true}, CodeCase{"Empty", "", false},
                      CodeCase{"SixtyFiveCharacters", std::string(65, '7'), false},
                      CodeCase{"LineFeed", "702541\n164", false},
                      CodeCase{"ControlCharacters", "702\x01\x1b[2J541\x7f", false},
                      CodeCase{"NotAscii", "702\xD0\x96" "541", false},
                      CodeCase{"SixtyFourSpaces", std::string(64, ' '), false}, CodeCase{"OneSpace", " ", false},
                      CodeCase{"TabsAndSpaces", " \t \t ", false},
                      CodeCase{"NoBreakSpaces", "\xC2\xA0\xC2\xA0\xC2\xA0", false},
                      CodeCase{"SpacesAroundACode", " 702 541 164 ", true},
                      CodeCase{"TwentyThousandCharacters", std::string(20000, '7'), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerStagesDefaultsTest, ReconnectDelayIsFiveSecondsAndARegistrationIsAwaitedThirty) {
  EXPECT_EQ(Stage::ServerConnectReconnect::kReconnectDelay, std::chrono::seconds(5));
  EXPECT_EQ(Stage::ServerRegister::kAnswerTimeout, std::chrono::seconds(30));
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
