#include "libs/fh-lib/implementation/network/stages/client_stages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "base/codecs/encoding.h"
#include "base/config/config.h"
#include "libs/fh-lib/implementation/network/control/client_network_controller.h"
#include "libs/fh-lib/implementation/network/testing/manual_timers.h"
#include "libs/fh-lib/implementation/network/testing/operator_side.h"
#include "libs/fh-lib/implementation/network/testing/peer_side.h"
#include "tools/signaling-server/local_server_process.h"

namespace vuri {
namespace farhand {
namespace {

using namespace std::chrono_literals;

// The client serves one operator after another; here an attempt ends in the
// ways that once left it on a code nobody could reach, or showed the user a
// request that could never connect. The client is the real network
// controller against the local signaling server, with stage timers that the
// test fires; its operators are an operator pipeline ("session operator")
// and parties that only ask for the client's code and then say nothing
// ("silent parties", testing::PeerSide).
//
// Each case: who asks first and when a second party asks, how the first
// attempt ends; then the client must show a new code, registered on the same
// connection, without a reconnect; a request that came for the old code is
// dropped rather than shown; and the next party that asks with the new code
// is asked about.
enum class First { SessionOperator, SilentParty };
enum class SecondAsks { Never, DuringTheQuestion, DuringTheSession };
enum class End {
  PeerLost,              // the session operator's peer goes (its disconnect notice)
  UserDisconnects,       // the user's "Отключиться"
  SetUpBoundPasses,      // the silent party never answers the offer: the test fires the set-up bound
  PartyLeftBeforeConsent,  // the silent party leaves while the question shows; the user permits
};
struct EndCase {
  const char* name;
  First first;
  SecondAsks second;
  End end;
  // A line the client logs about the end (the ids left out).
  const wchar_t* logged;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class AttemptEndTest : public ::testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override { Config::Instance().Set(kBindAddressKey, std::wstring(L"127.0.0.1")); }
  void TearDown() override {
    parties.clear();
    op.reset();
    controller.reset();
    Config::Instance().Set(kBindAddressKey, std::wstring());
  }

  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      bool any = client.Pump();
      if (op) any = op->Pump() || any;
      for (auto& party : parties) any = party->Pump() || any;
      if (!any) std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Runs everything for `time`, whatever happens.
  void RunFor(std::chrono::milliseconds time) {
    RunUntil([] { return false; }, time);
  }
  // A registered party that sends its connection data to `code`; it counts
  // the client's offers (relayed session descriptions).
  testing::PeerSide& Ask(const std::string& code) {
    ++asked;
    parties.push_back(std::make_unique<testing::PeerSide>());
    testing::PeerSide& party = *parties.back();
    party.watch.Connect(std::function<void(const TransmitRequest<RtcDescription>&)>(
        [this](const TransmitRequest<RtcDescription>&) { ++offers; }));
    party.Register(local.Ws());
    EXPECT_TRUE(RunUntil([&] { return party.id.has_value(); }));
    party.server->SendConnectionData(*party.id, code, PeerInfo{*party.id, {}, std::nullopt}, TurnServer{});
    return party;
  }
  void Permit() { client.events.Emit<Events::UIEvents::Authorization>(Events::UIEvents::Authorization{true}); }
  // The log lines that contain `text`, one a line.
  std::wstring LinesWith(const std::wstring& text) {
    std::wstring out;
    for (const std::wstring& line : log.Lines()) {
      if (line.find(text) != std::wstring::npos) out += line + L"\n";
    }
    return out;
  }
  static std::string Narrow(const std::wstring& text) { return EncodeString(text, Encoding::UTF8); }
  int WaitsForPeer() {
    int waits = 0;
    for (NetworkStatus s : client.statuses) waits += s == 6 ? 1 : 0;
    return waits;
  }

  testing::LogCapture log;
  signaling_server::testing::LocalServerProcess local{SIGNALING_SERVER_PATH};
  // Outlives the controller, whose stages hold its timers.
  testing::ManualTimers timers;
  testing::Watched client;
  std::optional<testing::OperatorSide> op;
  std::vector<std::unique_ptr<testing::PeerSide>> parties;
  std::unique_ptr<ClientNetworkController> controller;
  int offers = 0;
  int asked = 0;
  // Connection data relayed to the client so far.
  int connectionData = 0;
};

TEST_P(AttemptEndTest, TheClientShowsANewCodeAndDropsRequestsForTheOldOne) {
  const EndCase& row = GetParam();
  client.watch.Connect(std::function<void(const TransmitRequest<ConnectionData>&)>(
      [this](const auto&) { ++connectionData; }));
  client.options.fh_address = DecodeString(local.Ws(), Encoding::UTF8);
  controller = std::make_unique<ClientNetworkController>(client.context, 5s, timers.Factory());
  ASSERT_TRUE(RunUntil([&] { return client.ids.size() == 1; }));
  const std::string code = client.ids[0];

  testing::PeerSide* silent = nullptr;
  if (row.first == First::SessionOperator) {
    op.emplace();
    op->Start(local.Ws(), code);
  } else {
    silent = &Ask(code);
  }
  ASSERT_TRUE(RunUntil([&] { return client.authRequests == 1; }));
  if (row.second == SecondAsks::DuringTheQuestion) {
    Ask(code);
    ASSERT_TRUE(RunUntil([&] { return connectionData == 2; }));
  }
  if (row.end == End::PartyLeftBeforeConsent) {
    const std::string gone = *silent->id;
    parties.clear();
    ASSERT_TRUE(RunUntil([&] { return local.Count("CLOSE " + gone) == 1; }));
  }
  Permit();

  switch (row.end) {
    case End::PeerLost:
    case End::UserDisconnects:
      ASSERT_TRUE(RunUntil([&] { return client.connected == 1 && op->connected == 1; }));
      if (row.second == SecondAsks::DuringTheSession) {
        Ask(code);
        ASSERT_TRUE(RunUntil([&] { return connectionData == 2; }));
      }
      if (row.end == End::PeerLost) {
        op->network.mServer->GetSignalServerProcessor()->TransmitMessageToRemote(op->network.mLocalId, code,
                                                                                  DisconnectNotify{});
      } else {
        client.events.Emit<Events::UIEvents::DisconnectClicked>();
      }
      break;
    case End::SetUpBoundPasses:
      // The party has the offer and never answers it: the client waits for
      // its channels until the bound passes.
      ASSERT_TRUE(RunUntil([&] { return offers > 0; }));
      RunFor(300ms);
      ASSERT_EQ(client.ids.size(), 1u);
      // The set-up is bounded from the permission on by the "SetUpTimer".
      ASSERT_TRUE(RunUntil([&] { return !timers.Delays(L"SetUpTimer").empty(); }, 2s))
          << "no set-up bound after the permission";
      EXPECT_EQ(timers.Delays(L"SetUpTimer"), std::vector<Sleeper::Duration>{std::chrono::seconds(30)});
      ASSERT_TRUE(timers.FireNewest(L"SetUpTimer"));
      break;
    case End::PartyLeftBeforeConsent:
      break;
  }

  // A new code on the same connection, at once (no reconnect), and the
  // client waits for an operator again.
  ASSERT_TRUE(RunUntil([&] { return client.ids.size() == 2 && WaitsForPeer() == 2; }))
      << "codes " << client.ids.size() << ", waits for an operator " << WaitsForPeer() << ", reconnect timers "
      << timers.Delays(L"ReconnectTimer").size() << "; the client's signaling lines:\n"
      << Narrow(LinesWith(L"SIGNALING"));
  RunFor(500ms);
  EXPECT_EQ(client.ids.size(), 2u);
  EXPECT_NE(client.ids[1], code);
  EXPECT_EQ(client.authRequests, 1) << "a request for the old code was shown";
  EXPECT_TRUE(timers.Delays(L"ReconnectTimer").empty());
  EXPECT_EQ(local.Count("OPEN "), 1 + asked + (op ? 1 : 0));
  EXPECT_EQ(log.Count(L"refused the registration"), 0);
  EXPECT_EQ(log.Count(L"right after the registration"), 0);
  EXPECT_GE(log.Count(row.logged), 1) << "the client's signaling lines:\n" << Narrow(LinesWith(L"SIGNALING"));
  EXPECT_EQ(client.connected, row.first == First::SessionOperator ? 1 : 0);

  // The next party that asks with the new code is asked about.
  Ask(client.ids[1]);
  EXPECT_TRUE(RunUntil([&] { return client.authRequests == 2; }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttemptEndTest,
    ::testing::Values(
        // The permitted operator goes after the client's answer and offer
        // reached it, before it answered the offer.
        EndCase{"OperatorSilentAfterTheOffer", First::SilentParty, SecondAsks::Never, End::SetUpBoundPasses,
                L"did not connect within 30 s of the user's permission: ending the attempt"},
        // A session's operator is lost; another party had asked with the
        // code meanwhile.
        EndCase{"RequestForTheOldCodeAfterThePeerWasLost", First::SessionOperator, SecondAsks::DuringTheSession,
                End::PeerLost, L"Dropping connection data from"},
        // Two parties ask at once: the second asks while the question about
        // the first shows; the user ends the session.
        EndCase{"SecondOfTwoRequests", First::SessionOperator, SecondAsks::DuringTheQuestion, End::UserDisconnects,
                L"Dropping connection data from"},
        // A party asks during a running session; the user ends the session.
        EndCase{"RequestDuringASession", First::SessionOperator, SecondAsks::DuringTheSession,
                End::UserDisconnects, L"Dropping connection data from"},
        // The party leaves while the question shows: the client's relays to
        // it are refused with RECEIVER_NOT_REGISTERED.
        EndCase{"RelaysToAPartyThatLeft", First::SilentParty, SecondAsks::Never, End::PartyLeftBeforeConsent,
                L"SIGNALING RELAY FAILED: the server did not pass on a message relayed to"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace farhand
}  // namespace vuri
