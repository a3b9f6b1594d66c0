#include "libs/fh-lib/implementation/network/control/client_network_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <unistd.h>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/app/app_controller.h"
#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "base/codecs/encoding.h"
#include "base/config/config.h"
#include "libs/fh-lib/implementation/network/operator/operator_stages.h"
#include "libs/fh-lib/implementation/network/signaling/custom_serialization.h"
#include "libs/fh-lib/implementation/network/testing/operator_side.h"
#include "libs/fh-lib/implementation/network/testing/peer_side.h"
#include "libs/fh-lib/implementation/network/testing/turn_server_process.h"
#include "libs/fh-lib/implementation/network/stages/server_stages.h"
#include "libs/rtc/test_web_socket_server.h"
#include "tools/signaling-server/local_server_process.h"

namespace vuri {
namespace farhand {
namespace {

using namespace std::chrono_literals;
using Server = signaling_server::testing::LocalServerProcess;
using App = testing::Watched;
using Operator = testing::OperatorSide;

class ClientNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override { Config::Instance().Set(kBindAddressKey, std::wstring(L"127.0.0.1")); }
  void TearDown() override {
    op.reset();
    controller.reset();
    Config::Instance().Set(kBindAddressKey, std::wstring());
  }

  void StartClient(const std::string& url, std::chrono::milliseconds reconnect = 5s) {
    client.options.fh_address = DecodeString(url, Encoding::UTF8);
    controller = std::make_unique<ClientNetworkController>(client.context, reconnect);
  }
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      bool any = client.Pump();
      if (op) any = op->Pump() || any;
      if (!any) std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  void StartOperator() {
    op.emplace();
    op->Start(local.Ws(), client.ids.back());
  }
  // Answers the client's consent request with `allowed`.
  void AnswerConsent(bool allowed) {
    ASSERT_TRUE(RunUntil([&] { return client.authRequests > 0; }));
    client.events.Emit<Events::UIEvents::Authorization>(Events::UIEvents::Authorization{allowed});
  }

  testing::LogCapture log;
  Server local{SIGNALING_SERVER_PATH};
  App client;
  std::optional<Operator> op;
  std::unique_ptr<ClientNetworkController> controller;
};

bool Contains(const std::vector<NetworkStatus>& s, std::vector<NetworkStatus> sub) {
  return std::search(s.begin(), s.end(), sub.begin(), sub.end()) != s.end();
}

TEST_F(ClientNetworkTest, ClientAndOperatorReachConnectedAndExchangeTraffic) {
  StartClient(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  EXPECT_EQ(client.ids[0].size(), 9u);  // the local server hands out nine-digit codes
  StartOperator();

  std::vector<Messages::Mouse::State> mouse;
  client.watch.Connect(std::function<void(const Messages::Mouse::State&)>(
      [&](const Messages::Mouse::State& m) { mouse.push_back(m); }));
  std::vector<Messages::Streaming::PacketGenerated> packets;
  op->watch.Connect(std::function<void(const Messages::Streaming::PacketGenerated&)>(
      [&](const Messages::Streaming::PacketGenerated& p) { packets.push_back(p); }));
  ASSERT_NO_FATAL_FAILURE(AnswerConsent(true));
  ASSERT_TRUE(RunUntil([&] { return client.connected == 1 && op->connected == 1; })) << log.Dump().size();
  // Connect, register, wait for the operator, create the peer, consent,
  // profile, channels, waiting for the other side, connected.
  EXPECT_TRUE(Contains(client.statuses, {0, 2, 6, 5, 10, 17, 12, 14, 15})) << client.statuses.size();
  EXPECT_TRUE(Contains(op->statuses, {0, 2, 7, 8, 9, 11, 16, 13, 14, 15}));
  ASSERT_TRUE(RunUntil([&] { return local.Count("CONNECTED SUCCESSFULLY " + client.ids[0] + " type 1") == 1; }));

  Messages::Mouse::State state;
  state.x = 5;
  op->network.mMainChannel->Send(state);
  std::vector<std::byte> packet(3000, std::byte{0x42});
  client.events.Emit<Events::StreamEncoding::PacketEncoded>(Events::StreamEncoding::PacketEncoded{packet});
  ASSERT_TRUE(RunUntil([&] { return !mouse.empty() && !packets.empty(); }));
  EXPECT_EQ(mouse[0].x, 5);
  EXPECT_EQ(packets[0].mData.size(), 3000u);
}

// The operator may send as soon as it has the client's ready notice, while its
// own notice still travels through the signaling server. Here it sends a file
// offer and a mouse state just before its notice goes out, and the client
// takes both frames before it can be connected: they reach the controllers
// that the client's root controller creates for the session, in the order
// sent, once and only then.
TEST_F(ClientNetworkTest, MessagesSentBeforeTheClientIsConnectedReachItsSessionControllers) {
  StartClient(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  StartOperator();

  // A session controller of the file processor's kind: it takes the offer and
  // the input when it exists.
  struct SessionController : IController {
    SessionController(AppContext& context, std::vector<std::string>& seen) : subscriptions(context.events) {
      subscriptions.Connect(std::function<void(const Messages::FileCopy::FileCopyMessage&)>(
          [&seen](const auto& m) { seen.push_back("file " + std::to_string(static_cast<int>(m.mCode))); }));
      subscriptions.Connect(std::function<void(const Messages::Mouse::State&)>(
          [&seen](const auto& m) { seen.push_back("mouse " + std::to_string(m.x)); }));
    }
    void Draw() override {}
    EventSubscriptionList subscriptions;
  };
  std::vector<std::string> received;
  ControllerCreators creators;
  creators.file_processor = [&received](AppContext& context) {
    return std::make_unique<SessionController>(context, received);
  };
  AppController root(client.events, client.queue, client.gui, client.info, client.co, client.options, creators);
  int earlyFrames = 0;
  client.watch.Connect(std::function<void(const RtcDataChannel::MessageBinary&)>([&](const auto& frame) {
    if (frame.source->GetLabel() == kMainChannelLabel && client.connected == 0) ++earlyFrames;
  }));
  bool sent = false;
  op->watch.Connect(std::function<void(const Events::Network::Status&)>([&](const Events::Network::Status& s) {
    if (s.status != 14 || sent) return;
    sent = true;
    op->network.mMainChannel->Send(Messages::FileCopy::FileCopyMessage{files::Message::FILES_OFFERED});
    Messages::Mouse::State state;
    state.x = 7;
    op->network.mMainChannel->Send(state);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (earlyFrames < 2 && std::chrono::steady_clock::now() < deadline) {
      if (!client.Pump()) std::this_thread::sleep_for(1ms);
    }
  }));
  ASSERT_NO_FATAL_FAILURE(AnswerConsent(true));
  ASSERT_TRUE(RunUntil([&] { return client.connected == 1 && op->connected == 1; }));
  EXPECT_EQ(earlyFrames, 2);
  RunUntil([&] { return received.size() >= 2; }, 3s);
  EXPECT_EQ(received, (std::vector<std::string>{"file 4", "mouse 7"}))
      << "the mouse state raised at log line " << log.IndexOf(L"RECEIVED EVENT: vuri::farhand::Messages::Mouse::State")
      << ", Connected at " << log.IndexOf(L"RECEIVED EVENT: vuri::farhand::Events::Network::Connected");
}

// The client serves one operator after another: it registers again when a
// session ends. It consents to the second operator while that operator is
// still building its peer, so the consent is relayed before the operator's
// consent stage has started: the operator keeps it, and both sides connect.
TEST_F(ClientNetworkTest, SecondOperatorKeepsAConsentThatCameBeforeItWaitedForIt) {
  StartClient(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  StartOperator();
  ASSERT_NO_FATAL_FAILURE(AnswerConsent(true));
  ASSERT_TRUE(RunUntil([&] { return client.connected == 1 && op->connected == 1; }));
  op->network.mServer->GetSignalServerProcessor()->TransmitMessageToRemote(op->network.mLocalId, client.ids[0],
                                                                            DisconnectNotify{});
  ASSERT_TRUE(RunUntil([&] { return client.ids.size() == 2; }));
  op.reset();

  // StartConnection is raised at the end of the operator's CreatePeer, after
  // the connection data went out: only the client runs in its handler, until
  // the client's answer is waiting in the operator's queue, ahead of the
  // operator's next stage.
  op.emplace();
  bool consentQueued = false;
  op->watch.Connect(std::function<void(const Events::Network::StartConnection&)>([&](const auto&) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    auto runClientUntil = [&](const std::function<bool()>& done) {
      while (!done() && std::chrono::steady_clock::now() < deadline) {
        if (!client.Pump()) std::this_thread::sleep_for(1ms);
      }
      return done();
    };
    if (!runClientUntil([&] { return client.authRequests == 2; })) return;
    client.events.Emit<Events::UIEvents::Authorization>(Events::UIEvents::Authorization{true});
    consentQueued = runClientUntil([&] { return op->queue.Size() > 0; });
  }));
  op->Start(local.Ws(), client.ids.back());
  ASSERT_TRUE(RunUntil([&] { return client.connected == 2 && op->connected == 1; }, 15s))
      << "consent queued early: " << consentQueued << ", operator waits for consent: "
      << (log.Count(L"WAITING FOR AUTHENTICATION...") == 2);
  EXPECT_TRUE(consentQueued);
  EXPECT_EQ(client.authRequests, 2);
  ASSERT_TRUE(RunUntil([&] { return local.Count("CONNECTED SUCCESSFULLY " + client.ids[1] + " type 1") == 1; }));
}

// The operator takes a consent only when the client it asked sent it to the
// operator itself.
TEST_F(ClientNetworkTest, OperatorTakesAConsentOnlyFromTheClientItAsked) {
  StartClient(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  StartOperator();
  ASSERT_TRUE(RunUntil([&] { return client.authRequests > 0 && Contains(op->statuses, {11}); }));
  const std::string me = op->network.mLocalId;
  const std::string asked = client.ids[0];
  struct Case {
    const char* name;
    std::string from;
    std::string to;
    bool taken;
  };
  const Case cases[] = {{"sent by another party", "someone-else", me, false},
                        {"addressed to another operator", asked, "someone-else", false},
                        {"no addressee", asked, "", false},
                        {"the client asked, to this operator", asked, me, true}};
  int dropped = 0;
  for (const Case& c : cases) {
    op->events.Emit<TransmitRequest<ConnectionAuth>>(TransmitRequest<ConnectionAuth>{c.from, c.to, ConnectionAuth{0}});
    RunUntil([] { return false; }, 100ms);
    if (!c.taken) ++dropped;
    EXPECT_EQ(log.Count(L"Dropping relayed ConnectionAuth"), dropped) << c.name;
    EXPECT_EQ(Contains(op->statuses, {16}), c.taken) << c.name;  // waiting for the profile
  }
}

TEST_F(ClientNetworkTest, RefusalIsRelayedAndTheClientRegistersAgain) {
  StartClient(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  StartOperator();
  ASSERT_NO_FATAL_FAILURE(AnswerConsent(false));
  ASSERT_TRUE(RunUntil([&] { return client.ids.size() == 2; }));
  EXPECT_NE(client.ids[1], client.ids[0]);
  ASSERT_TRUE(RunUntil([&] { return log.Has(L"AUTH DENIED"); }));
  EXPECT_EQ(client.connected, 0);
  EXPECT_EQ(op->connected, 0);
}

TEST_F(ClientNetworkTest, NoDecisionBeforeConsentAppliesNoInputAndOpensNoChannel) {
  StartClient(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  StartOperator();
  std::vector<Messages::Mouse::State> mouse;
  client.watch.Connect(std::function<void(const Messages::Mouse::State&)>(
      [&](const Messages::Mouse::State& m) { mouse.push_back(m); }));
  ASSERT_TRUE(RunUntil([&] { return client.authRequests > 0 && op->network.mPeer.has_value(); }));
  // The operator opens a channel of its own under "main" and sends input
  // before the user decided: nothing is bound, nothing applied.
  op->network.mPeer->CreateDataChannel(kMainChannelLabel, true);
  std::this_thread::sleep_for(50ms);
  RunUntil([] { return false; }, 1500ms);
  EXPECT_FALSE(controller->Network()->Context().mMainChannel.has_value());
  EXPECT_TRUE(mouse.empty());
  EXPECT_EQ(client.connected, 0);
}

// A stranger's operator, through the signaling server, sends its connection
// data and then candidates one at a time, and never an offer, while the
// client asks its user. The client takes them as a description's candidates:
// lines past a description's line bound (60 KB each, about the largest
// message the local server relays) and candidates past 256
// a peer are dropped before the library or the log sees them, the first drop
// logged once and cut. Nothing of the stranger's text is logged whole, and
// the library keeps only what the peer took.
TEST_F(ClientNetworkTest, StrangersTrickledCandidatesBeforeConsentTakeTheBoundsOfADescription) {
  StartClient(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  const std::string code = client.ids.back();
  testing::PeerSide stranger;
  stranger.Register(local.Ws());
  auto run = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      const bool any = client.Pump() | stranger.Pump();
      if (!any) std::this_thread::sleep_for(1ms);
    }
    return true;
  };
  ASSERT_TRUE(run([&] { return stranger.id.has_value(); }));
  std::size_t arrived = 0;
  client.watch.Connect(
      std::function<void(const TransmitRequest<RtcCandidate>&)>([&](const auto&) { ++arrived; }));
  stranger.server->SendConnectionData(*stranger.id, code, PeerInfo{*stranger.id, {}, std::nullopt}, TurnServer{});
  ASSERT_TRUE(run([&] { return client.authRequests == 1; }));
  FhSignalServerProcessor& relay = *stranger.server->GetSignalServerProcessor();
  auto candidate = [](std::size_t i, std::size_t size) {
    std::string line = "candidate:" + std::to_string(i) + " 1 udp 2113937151 127.0.0.1 " + std::to_string(1000 + i) +
                       " typ host";
    if (line.size() < size) line += " x-pad " + std::string(size - line.size() - 7, 'p');
    return RtcCandidate{line, "0"};
  };
  // Four of 60 KB, each sent once the one before has reached the client.
  constexpr std::size_t kLarge = 4, kLargeBytes = 60000;
  for (std::size_t i = 0; i < kLarge; ++i) {
    relay.TransmitMessageToRemote(*stranger.id, code, candidate(i, kLargeBytes));
    ASSERT_TRUE(run([&] { return arrived == i + 1; })) << i;
  }
  // Then 300 of the usual size, in batches.
  constexpr std::size_t kSmall = 300;
  for (std::size_t i = 0; i < kSmall; ++i) {
    relay.TransmitMessageToRemote(*stranger.id, code, candidate(kLarge + i, 0));
    if (i % 50 == 49 || i + 1 == kSmall) {
      ASSERT_TRUE(run([&] { return arrived == kLarge + i + 1; })) << i;
    }
  }
  const FhPeer& peer = *controller->Network()->Context().mPeer;
  EXPECT_EQ(peer.RemoteCandidatesTaken(), FhPeer::kMaxRemoteCandidates);
  EXPECT_EQ(peer.RemoteCandidatesDropped(), kLarge + kSmall - FhPeer::kMaxRemoteCandidates);
  EXPECT_EQ(log.Count(L"Remote RtcCandidate: "), static_cast<int>(FhPeer::kMaxRemoteCandidates));
  EXPECT_EQ(log.Count(L"Dropping remote RtcCandidates past the bounds"), 1);
  EXPECT_TRUE(log.Has(L"... (60000 bytes)"));
  EXPECT_FALSE(log.Has(L"dropping the peer's candidates"));  // the library's own bound is never reached
  std::size_t longest = 0;
  for (const std::wstring& line : log.Lines()) longest = std::max(longest, line.size());
  EXPECT_LT(longest, 8192u);
  EXPECT_EQ(client.authRequests, 1);
  EXPECT_EQ(client.connected, 0);
  // The user refuses: the peer goes, and says what it dropped.
  ASSERT_NO_FATAL_FAILURE(AnswerConsent(false));
  ASSERT_TRUE(run([&] { return log.Has(L"Dropped 48 remote RtcCandidates past the bounds"); }));
}

TEST_F(ClientNetworkTest, ServerDownReconnectsAfterTheDelay) {
  StartClient("ws://127.0.0.1:1/signaling/", 300ms);
  ASSERT_TRUE(RunUntil([&] { return log.Has(L"Reconnect #2"); }, 10s));
  EXPECT_TRUE(log.Has(L"Reconnect #1"));
  EXPECT_TRUE(client.ids.empty());
}

TEST_F(ClientNetworkTest, BadGuidOpensNoSocketAndGuidModeQuitsOnStop) {
  struct Case {
    const wchar_t* guid;
    bool valid;
  };
  const Case cases[] = {{L"0123abcd-0123-4567-89ab-0123456789ab", true},
                        {L"0123abcd-0123-4567-89ab-0123456789a", false},
                        {L"0123abcd-0123-4567-89ab-0123456789abc", false},
                        {L"0123abcd0-123-4567-89ab-0123456789ab", false},
                        {L"0123abcd-0123-4567-89ab-0123456789 b", false},
                        {L"0123abcd-0123-4567-89ab-01234567;9ab", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidGuid(EncodeString(std::wstring(c.guid), Encoding::UTF8)), c.valid) << c.guid;
  }
  int incorrect = 0;
  client.watch.Connect(std::function<void(const Events::GeneralEvents::IncorrectGuid&)>(
      [&](const auto&) { ++incorrect; }));
  client.options.guid = std::wstring(L"not-a-guid");
  StartClient(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return incorrect == 1; }));
  RunUntil([] { return false; }, 300ms);
  EXPECT_FALSE(controller->Network()->HasPipeline());
  EXPECT_EQ(local.Count("OPEN "), 0);
  client.events.Emit<Events::UIEvents::DisconnectClicked>();
  EXPECT_EQ(client.quit, 1);
}

// The operator program: joins by the code, sends its commands, prints what it
// receives and saves the video packets.
TEST_F(ClientNetworkTest, OperatorToolJoinsSendsAndReceives) {
  StartClient(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  std::vector<Messages::Mouse::State> mouse;
  client.watch.Connect(std::function<void(const Messages::Mouse::State&)>(
      [&](const Messages::Mouse::State& m) { mouse.push_back(m); }));
  char folder[] = "/tmp/fh-operator-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string saved = std::string(folder) + "/packets.bin";
  std::mutex mutex;
  std::vector<std::string> lines;
  auto has = [&](const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  rtc::testing::PeerProcess tool;
  tool.Start({OPERATOR_PATH, "--server", local.Ws(), "--code", client.ids[0], "--bind", "127.0.0.1",
              "--save-packets", saved, "--timeout-s", "30", "mouse 7 9"},
             [&](const std::string& line) {
               std::lock_guard<std::mutex> lock(mutex);
               lines.push_back(line);
             });
  ASSERT_NO_FATAL_FAILURE(AnswerConsent(true));
  auto dump = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
  };
  ASSERT_TRUE(RunUntil([&] { return client.connected == 1 && has("CONNECTED") && !mouse.empty(); }))
      << client.connected << " " << mouse.size() << "\n" << dump();
  EXPECT_EQ(mouse[0].x, 7);
  EXPECT_EQ(mouse[0].y, 9);
  client.events.Emit<Events::StreamEncoding::PacketEncoded>(
      Events::StreamEncoding::PacketEncoded{std::vector<std::byte>(1234, std::byte{0x5a})});
  client.events.Emit<Events::UIEvents::ClientSendCursor>(Events::UIEvents::ClientSendCursor{});
  ASSERT_TRUE(RunUntil([&] { return has("PACKET 1234") && has("RECV vuri::farhand::Messages::Mouse::Cursor"); }));
  EXPECT_TRUE(has("STATUS 11"));
  EXPECT_EQ(std::filesystem::file_size(saved), 1234u);
  tool.Write("quit");
  std::filesystem::remove_all(folder);
}

// The operator program in guid mode: it finds the client that joined the
// code, asks no consent, and its "disconnect" command ends the client.
TEST_F(ClientNetworkTest, OperatorToolFindsTheGuidClientAndDisconnectsIt) {
  const std::string guid = "fedcba98-7654-3210-FEDC-ba9876543210";
  client.options.guid = DecodeString(guid, Encoding::UTF8);
  StartClient(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return local.Count("JOIN ") == 1; }));
  std::mutex mutex;
  std::vector<std::string> lines;
  rtc::testing::PeerProcess tool;
  tool.Start({OPERATOR_PATH, "--server", local.Ws(), "--guid", guid, "--bind", "127.0.0.1", "--timeout-s", "30",
              "disconnect"},
             [&](const std::string& line) {
               std::lock_guard<std::mutex> lock(mutex);
               lines.push_back(line);
             });
  auto has = [&](const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  ASSERT_TRUE(RunUntil([&] { return has("CONNECTED") && client.quit > 0; })) << [&] {
    std::lock_guard<std::mutex> lock(mutex);
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
  }();
  EXPECT_EQ(client.authRequests, 0);
  EXPECT_FALSE(has("STATUS 11"));  // no consent to wait for
  tool.Write("quit");
}

TEST_F(ClientNetworkTest, TurnCredentialsNeverReachTheLog) {
  Server withTurn(SIGNALING_SERVER_PATH, {"--turn", "127.0.0.1:3478:turn-user-x:turn-pass-y:0"});
  StartClient(withTurn.Ws());
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  op.emplace();
  op->Start(withTurn.Ws(), client.ids.back());
  ASSERT_TRUE(RunUntil([&] { return client.authRequests > 0 && log.Count(L"TURN SERVER INFO") >= 2; }));
  EXPECT_TRUE(log.Has(L"Hostname: \"127.0.0.1\"\nPort: 3478\nRelayType: 0"));
  EXPECT_FALSE(log.Has(L"turn-user-x"));
  EXPECT_FALSE(log.Has(L"turn-pass-y"));
}

// Guid mode: the client joins its code and asks no consent; the operator
// finds it through the server's notice (skipping a notice that names only
// itself); the operator's disconnect notice ends the client.
TEST_F(ClientNetworkTest, GuidModeJoinsWithoutConsentAndQuitsOnTheDisconnectNotice) {
  const std::string guid = "0123abcd-0123-4567-89ab-0123456789ab";
  op.emplace();
  op->StartGuid(local.Ws(), guid, true);
  // Waiting, then the notice of its own id alone, then waiting again.
  ASSERT_TRUE(RunUntil([&] { return log.Count(L"REQUEST CONNECTION...") == 2; }));
  ASSERT_FALSE(op->network.mLocalId.empty());
  EXPECT_EQ(log.Count(L"\t" + DecodeString(op->network.mLocalId, Encoding::UTF8)), 2);  // handler and stage
  EXPECT_TRUE(op->network.mGuidList.empty());  // only its own id: cleared, waiting
  EXPECT_FALSE(op->network.mRemote.has_value());  // no connection request yet

  client.options.guid = DecodeString(guid, Encoding::UTF8);
  StartClient(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return client.connected == 1 && op->connected == 1; })) << client.statuses.size();
  EXPECT_EQ(client.authRequests, 0);
  EXPECT_TRUE(Contains(client.statuses, {2, 3, 6, 5, 17, 12, 14, 15}));
  EXPECT_TRUE(Contains(op->statuses, {2, 6, 7, 8, 9, 16, 13, 14, 15}));
  ASSERT_EQ(client.ids.size(), 1u);
  EXPECT_EQ(op->network.mRemote->id, client.ids[0]);
  EXPECT_EQ(client.quit, 0);

  op->network.mServer->GetSignalServerProcessor()->TransmitMessageToRemote(op->network.mLocalId, client.ids[0],
                                                                            DisconnectNotify{});
  ASSERT_TRUE(RunUntil([&] { return client.quit > 0; }));
  EXPECT_EQ(client.ids.size(), 1u);  // no new registration in guid mode
}

// The operator's connection data are taken only when sent by the operator
// they name and addressed to this client.
TEST_F(ClientNetworkTest, ConnectionDataIsTakenOnlyFromTheOperatorItNames) {
  StartClient(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  const std::string me = client.ids[0];
  NetworkContext& network = controller->Network()->Context();
  struct Case {
    const char* name;
    const char* from;
    std::string to;
    const char* named;
    bool taken;
  };
  const Case cases[] = {{"sender is not the operator named", "op-a", me, "op-b", false},
                        {"addressed to another client", "op-a", "someone-else", "op-a", false},
                        {"no addressee", "op-a", "", "op-a", false},
                        {"the operator itself", "op-a", me, "op-a", true}};
  int dropped = 0;
  for (const Case& c : cases) {
    client.events.Emit<TransmitRequest<ConnectionData>>(
        TransmitRequest<ConnectionData>{c.from, c.to, ConnectionData{PeerInfo{c.named, {}, std::nullopt}, {}}});
    RunUntil([] { return false; }, 100ms);
    if (!c.taken) ++dropped;
    EXPECT_EQ(log.Count(L"Dropping relayed ConnectionData"), dropped) << c.name;
    EXPECT_EQ(network.mRemote.has_value(), c.taken) << c.name;
    EXPECT_EQ(network.mPeer.has_value(), c.taken) << c.name;
  }
  EXPECT_EQ(network.mRemote->id, "op-a");
  ASSERT_TRUE(RunUntil([&] { return client.authRequests == 1; }));
}

// The signaling connection drops while the session runs: the session's
// endpoints and peer go with the signaling client, and the client connects
// and registers again.
TEST_F(ClientNetworkTest, SignalingDropResetsTheSessionAndReconnects) {
  StartClient(local.Ws(), 300ms);
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  StartOperator();
  ASSERT_NO_FATAL_FAILURE(AnswerConsent(true));
  ASSERT_TRUE(RunUntil([&] { return client.connected == 1; }));
  NetworkContext& network = controller->Network()->Context();
  ASSERT_TRUE(network.mMainChannel && network.mDesktopChannel && network.mPeer && network.mServer);
  // Seen from a handler that runs after the stage's: all of it is gone.
  bool allGone = false;
  client.watch.Connect(std::function<void(const FhServer::Error&)>([&](const FhServer::Error&) {
    allGone = !network.mMainChannel && !network.mDesktopChannel && !network.mPeer && !network.mServer;
  }));
  local.Stop();
  ASSERT_TRUE(RunUntil([&] { return log.Has(L"Reconnect #1"); }));
  EXPECT_TRUE(allGone);
  EXPECT_EQ(client.events.GetList<RtcCandidate>().Size(), 0u);
  EXPECT_EQ(client.events.GetList<RtcDataChannel::MessageString>().Size(), 0u);
}

// A stranger's server that takes every registration and sends an error right
// after it: the first error stops the connection and the client registers
// again at once, the next within the reconnect delay is a failed attempt,
// tried again on a new connection only after the delay (an hour here). The
// client does not register again as fast as the server answers.
TEST_F(ClientNetworkTest, ServerErrorAfterEachRegistrationWaitsTheReconnectDelay) {
  rtc::testing::ScriptedServer::Options options;
  options.text = SignalingSerialization().Serialize(RegisterResult{"702541164"});
  options.then = {SignalingSerialization().Serialize(SignalingError{SignalingErrorType::RECEIVER_DISCONNECTED})};
  rtc::testing::ScriptedServer server(rtc::testing::ScriptedServer::Behaviour::Answer, options);
  int reconnects = 0;
  client.watch.Connect(std::function<void(const Events::Network::Reconnect&)>([&](const auto&) { ++reconnects; }));
  StartClient(server.Url(), std::chrono::hours(1));
  ASSERT_TRUE(RunUntil([&] { return reconnects > 0 || client.ids.size() > 100; }, 60s));
  EXPECT_EQ(reconnects, 1);
  // Two, or a few more only when the machine took seconds for a registration.
  EXPECT_GE(client.ids.size(), 2u);
  EXPECT_LE(client.ids.size(), 4u);
  EXPECT_EQ(server.Accepted(), 1);
  EXPECT_EQ(log.Count(L"SIGNALING CONNECTION FAILED: the server sent an error right after the registration "
                      L"(RECEIVER_DISCONNECTED)"),
            1);
  EXPECT_FALSE(controller->Network()->Context().mServer.has_value());
}

// A stranger's server relays connection data with megabyte texts where the
// client logs what it got: an id that does not match and a TURN host name.
// The log takes the start of each and its size, never a megabyte line.
TEST_F(ClientNetworkTest, StrangersServerTextsReachTheLogCut) {
  const std::string code = "702541164";
  const std::string strangerId = "operator-1";
  SignalingSerialization serialization;
  ConnectionData mismatched{PeerInfo{strangerId, {}, std::nullopt}, TurnServer{}};
  ConnectionData withHost{PeerInfo{strangerId, {}, std::nullopt},
                          TurnServer{std::string(1000000, 'h'), 3478, "user", "secret", {}}};
  rtc::testing::ScriptedServer::Options options;
  options.text = serialization.Serialize(RegisterResult{code});
  options.then = {
      serialization.Serialize(TransmitRequest<ConnectionData>{std::string(1000000, 'f'), code, mismatched}),
      serialization.Serialize(TransmitRequest<ConnectionData>{strangerId, code, withHost})};
  rtc::testing::ScriptedServer server(rtc::testing::ScriptedServer::Behaviour::Answer, options);
  StartClient(server.Url(), std::chrono::hours(1));
  ASSERT_TRUE(RunUntil([&] { return client.authRequests > 0; }, 60s)) << log.Count(L"CREATING PEER...");
  EXPECT_TRUE(log.Has(L"Dropping relayed ConnectionData from \"fff"));
  EXPECT_TRUE(log.Has(L"Hostname: \"hhh"));
  EXPECT_GE(log.Count(L"... (1000000 bytes)"), 2);
  std::size_t longest = 0;
  for (const std::wstring& line : log.Lines()) longest = std::max(longest, line.size());
  EXPECT_LT(longest, 8192u);
}

// The socket drops while the client still gathers and relays candidates:
// the peer goes before the signaling client, so no candidate reaches a
// destroyed processor (AddressSanitizer watches this run).
TEST_F(ClientNetworkTest, SocketDroppedDuringGatheringRelaysNothingThroughTheDestroyedClient) {
  StartClient(local.Ws(), 300ms);
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  StartOperator();
  int candidates = 0;
  bool dropped = false;
  client.watch.Connect(std::function<void(const RtcCandidate&)>([&](const RtcCandidate&) {
    // The first candidate is relayed; the server goes at once, while the
    // others are still being gathered.
    if (++candidates == 1) {
      local.Stop();
      dropped = true;
    }
  }));
  ASSERT_NO_FATAL_FAILURE(AnswerConsent(true));
  ASSERT_TRUE(RunUntil([&] { return dropped; }));
  ASSERT_TRUE(RunUntil([&] { return log.Has(L"Reconnect #1"); }));
  RunUntil([] { return false; }, 500ms);
  EXPECT_FALSE(controller->Network()->Context().mPeer.has_value());
  EXPECT_EQ(client.connected, 0);
}

// Resumed without its event, an await fails ("Event is empty") instead of
// handing out a default; at the consent question that is a refusal.
TEST_F(ClientNetworkTest, AwaitResumedWithoutItsEventFailsAndRefusesConsent) {
  StartClient(local.Ws());
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  ICoInvoker* consentStage = nullptr;
  client.watch.Connect(std::function<void(const Events::Network::Status&)>([&](const Events::Network::Status& s) {
    if (s.status == 10) consentStage = client.co.Top().invoker;
  }));
  StartOperator();
  std::vector<AuthorizationDecision> decisions;
  op->watch.Connect(std::function<void(const TransmitRequest<ConnectionAuth>&)>(
      [&](const TransmitRequest<ConnectionAuth>& auth) { decisions.push_back(auth.payload.decision); }));
  ASSERT_TRUE(RunUntil([&] { return client.authRequests > 0 && consentStage != nullptr; }));
  consentStage->Resume();
  EXPECT_EQ(log.Count(L"Event is empty"), 1);
  EXPECT_TRUE(log.Has(L"AUTH DENIED"));
  ASSERT_TRUE(RunUntil([&] { return client.ids.size() == 2 && !decisions.empty(); }));
  EXPECT_EQ(decisions, std::vector<AuthorizationDecision>{1});
  EXPECT_EQ(op->connected, 0);
  EXPECT_FALSE(log.Has(L"AUTH DONE!"));
}

// Relay only: the client takes relayed candidates alone, through a local
// coturn whose record the operator hands over; the connection is reported
// as type 3, and the TURN user and password appear in no log.
TEST_F(ClientNetworkTest, RelayOnlySessionThroughALocalTurnServerIsTypeThree) {
  const std::string user = "fh-turn-user-" + std::to_string(getpid());
  const std::string password = "fh-turn-secret-" + std::to_string(getpid());
  testing::TurnServerProcess turn(user, password);
  if (!turn.ready) GTEST_SKIP() << "turnserver cannot start here";
  Server withTurn(SIGNALING_SERVER_PATH,
                  {"--turn", "127.0.0.1:" + std::to_string(turn.port) + ":" + user + ":" + password + ":0"});
  client.options.turn_only = true;
  StartClient(withTurn.Ws());
  ASSERT_TRUE(RunUntil([&] { return !client.ids.empty(); }));
  op.emplace();
  op->Start(withTurn.Ws(), client.ids.back());
  ASSERT_NO_FATAL_FAILURE(AnswerConsent(true));
  ASSERT_TRUE(RunUntil([&] { return client.connected == 1 && op->connected == 1; }, 40s));
  ASSERT_TRUE(RunUntil([&] { return withTurn.Count("CONNECTED SUCCESSFULLY " + client.ids[0] + " type 3") == 1; }));
  EXPECT_EQ(controller->Network()->Context().mPeer->GetConnectionType(), ConnectionType::Relayed);
  EXPECT_TRUE(log.Has(L"Setting TransportPolicy to Relay, RelayOnly = true"));
  for (const std::string& secret : {user, password}) {
    EXPECT_FALSE(log.Has(DecodeString(secret, Encoding::UTF8))) << secret;
    for (const std::string& line : withTurn.Lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

TEST_F(ClientNetworkTest, DefaultsAreLocalAndWithoutStun) {
  Config::Instance().Set(kBindAddressKey, std::wstring());
  App app;
  ClientNetwork* network = nullptr;
  ClientNetworkController c(app.context);
  app.Pump();
  network = c.Network();
  ASSERT_NE(network, nullptr);
  EXPECT_EQ(network->ServerAddress(), "ws://127.0.0.1:8765/signaling/");
  EXPECT_TRUE(network->PeerConfiguration().StunServers.empty());
  EXPECT_TRUE(network->PeerConfiguration().TurnServers.empty());
  EXPECT_FALSE(network->PeerConfiguration().Proxy.has_value());
}

// The "proxy" option (Base64 of the object text, made here by Python's
// json and base64 modules) becomes the peer connection's HTTP proxy; a value
// that cannot be read leaves the client without one.
TEST(ClientNetworkProxyTest, ProxyOptionBecomesThePeerConnectionsProxy) {
  struct Case {
    const char* name;
    const wchar_t* value;
    bool read;
    const wchar_t* logged;
  };
  const Case cases[] = {
      {"valid",
       L"eyJVcmwiOiAiMTI3LjAuMC45IiwgIlBvcnQiOiAiMzEyOCIsICJMb2dpbiI6ICJwcm94eS1sb2dpbiIs"
       L"ICJQYXNzd29yZCI6ICJwcm94eS1wYXNzIn0=",
       true, nullptr},
      {"port out of range",
       L"eyJVcmwiOiAiMTI3LjAuMC45IiwgIlBvcnQiOiAiOTk5OTkiLCAiTG9naW4iOiAiIiwgIlBhc3N3b3JkIjogIiJ9", false,
       L"Port parse error: result is out of range of giving type!"},
      {"not Base64", L"%%%", false, L"acquired while trying to extract proxy settings"},
  };
  for (const Case& c : cases) {
    testing::LogCapture log;
    App app;
    app.options.proxy = std::wstring(c.value);
    app.options.fh_address = std::wstring(L"ws://127.0.0.1:1/signaling/");
    ClientNetworkController controller(app.context);
    app.Pump();
    ASSERT_NE(controller.Network(), nullptr) << c.name;
    const auto& proxy = controller.Network()->PeerConfiguration().Proxy;
    ASSERT_EQ(proxy.has_value(), c.read) << c.name;
    if (c.read) {
      EXPECT_EQ(proxy->mUrl, "127.0.0.9");
      EXPECT_EQ(proxy->mPort, 3128);
      EXPECT_EQ(proxy->mLogin, "proxy-login");
      EXPECT_EQ(proxy->mPassword, "proxy-pass");
    } else {
      EXPECT_EQ(log.Count(c.logged), 1) << c.name << "\n" << log.Dump();
    }
    EXPECT_FALSE(log.Has(L"proxy-pass")) << c.name;
  }
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
