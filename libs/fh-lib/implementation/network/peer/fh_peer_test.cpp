#include "libs/fh-lib/implementation/network/peer/fh_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "libs/fh-lib/implementation/network/peer/channel_processors.h"
#include "libs/fh-lib/implementation/network/testing/peer_side.h"
#include "libs/quillet/quillet/utils/co_invoker.h"
#include "tools/signaling-server/local_server_process.h"

namespace vuri {
namespace farhand {
namespace {

using namespace std::chrono_literals;
using Server = signaling_server::testing::LocalServerProcess;

using Side = testing::PeerSide;

PeerConnectionConfiguration LoopbackConfiguration() {
  PeerConnectionConfiguration configuration;
  configuration.BindAddress = "127.0.0.1";
  return configuration;
}

std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) >> 3);
  return bytes;
}

// Events of one type, as seen by a side.
template <class E>
struct Seen {
  Seen(Side& side) {
    side.watch.Connect(std::function<void(const E&)>([this](const E& e) { events.push_back(e); }));
  }
  std::vector<E> events;
};

// Two peers connected through the local signaling server: `client` offers
// (creates "main" and "desktop_over_dc"), `operator_` answers.
class PeerPairTest : public ::testing::Test {
 protected:
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      const bool any = client.Pump() | operator_.Pump();
      if (!any) std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  void RunFor(std::chrono::milliseconds time) { RunUntil([] { return false; }, time); }

  // Registers both, makes both peers and the client's two channels, and
  // builds the endpoints of each side as its channels open.
  void Connect() {
    client.Register(local.Ws());
    operator_.Register(local.Ws());
    ASSERT_TRUE(RunUntil([&] { return client.id && operator_.id; }));
    client.peer.emplace(client.context, *client.id, *operator_.id, client.server->GetSignalServerProcessor(),
                        LoopbackConfiguration());
    operator_.peer.emplace(operator_.context, *operator_.id, *client.id,
                           operator_.server->GetSignalServerProcessor(), LoopbackConfiguration());
    BindOnOpen(client, clientMain, clientDesktop);
    BindOnOpen(operator_, operatorMain, operatorDesktop);
    client.peer->CreateDataChannel(kMainChannelLabel, true);
    client.peer->CreateDataChannel(kDesktopChannelLabel, false);
    ASSERT_TRUE(RunUntil([&] { return clientMain && clientDesktop && operatorMain && operatorDesktop; }))
        << log.Dump().size();
  }
  void BindOnOpen(Side& side, std::optional<FhDataChannelProcessor>& main, std::optional<FhDesktopChannel>& desktop) {
    side.watch.Connect(std::function<void(const RtcDataChannel::Open&)>(
        [&side, &main, &desktop](const RtcDataChannel::Open& open) {
          if (!side.peer || !side.peer->Holds(open.source)) return;
          auto* channel = const_cast<RtcDataChannel*>(open.source);
          if (channel->GetLabel() == kMainChannelLabel) {
            main.reset();
            main.emplace(side.context, *channel);
          } else if (channel->GetLabel() == kDesktopChannelLabel) {
            desktop.reset();
            desktop.emplace(side.context, *channel);
          }
        }));
  }
  void TearDown() override {
    clientMain.reset();
    clientDesktop.reset();
    operatorMain.reset();
    operatorDesktop.reset();
  }

  testing::LogCapture log;
  Server local{SIGNALING_SERVER_PATH};
  Side client;
  Side operator_;
  std::optional<FhDataChannelProcessor> clientMain, operatorMain;
  std::optional<FhDesktopChannel> clientDesktop, operatorDesktop;
};

TEST_F(PeerPairTest, MessagesAndPacketsCrossInBothDirections) {
  Seen<FhPeer::Connected> clientConnected(client);
  Seen<Messages::Mouse::State> mouse(client);
  Seen<Messages::FileCopy::FileDataChunk> chunks(operator_);
  Seen<Messages::Streaming::PacketGenerated> packets(operator_);
  Seen<RtcDataChannel::MessageBinary> operatorFrames(operator_);
  Seen<Messages::Streaming::PacketGenerated> clientPackets(client);
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(RunUntil([&] { return !clientConnected.events.empty(); }));
  EXPECT_EQ(client.peer->GetConnectionType(), ConnectionType::Udp);
  EXPECT_TRUE(log.Has(L"Creating DataChannel \"main\""));
  EXPECT_TRUE(log.Has(L"Received DataChannel \"desktop_over_dc\""));
  EXPECT_TRUE(log.Has(L"\"main\" DATA CHANNEL CREATED!"));

  Messages::Mouse::State state;
  state.x = 17;
  state.y = 42;
  operatorMain->Send(state);
  // A message larger than the library's default limit goes out whole.
  Messages::FileCopy::FileDataChunk chunk;
  chunk.mData = Pattern(4 << 20, 7);
  clientMain->Send(chunk);
  Messages::Streaming::PacketGenerated packet;
  packet.mData = Pattern(100000, 3);
  clientDesktop->Send(packet);
  clientDesktop->Send(Messages::Streaming::PacketGenerated{});
  ASSERT_TRUE(RunUntil([&] { return !mouse.events.empty() && !chunks.events.empty() && packets.events.size() == 2; }));
  EXPECT_EQ(mouse.events[0].x, 17);
  EXPECT_EQ(mouse.events[0].y, 42);
  EXPECT_EQ(chunks.events[0].mData, chunk.mData);
  // The record on "main" is followed by one zero byte; packets go bare.
  const std::string record = PeerSerialization().Serialize(chunk);
  std::size_t mainFrames = 0;
  for (const auto& frame : operatorFrames.events) {
    if (frame.source->GetLabel() != kMainChannelLabel) continue;
    ++mainFrames;
    ASSERT_EQ(frame.data.size(), record.size() + 1);
    EXPECT_EQ(frame.data.back(), std::byte{0});
  }
  EXPECT_EQ(mainFrames, 1u);
  // Unordered channel: either order.
  const auto& first = packets.events[0].mData.empty() ? packets.events[1] : packets.events[0];
  const auto& second = packets.events[0].mData.empty() ? packets.events[0] : packets.events[1];
  EXPECT_EQ(first.mData, packet.mData);
  EXPECT_TRUE(second.mData.empty());
  // A record on "main" never becomes a packet.
  EXPECT_TRUE(clientPackets.events.empty());
}

TEST_F(PeerPairTest, BadRecordsOnMainAreSerializationErrors) {
  Seen<NetworkError<SerializationError>> errors(client);
  ASSERT_NO_FATAL_FAILURE(Connect());
  RtcDataChannel& channel = operator_.peer->GetDataChannel(kMainChannelLabel);
  // Unknown type index 99, then a body too short for its type.
  channel.Send({std::byte{99}, std::byte{0}, std::byte{0}, std::byte{0}});
  channel.Send({std::byte{4}, std::byte{0}, std::byte{0}, std::byte{0}});
  ASSERT_TRUE(RunUntil([&] { return errors.events.size() == 2; }));
  EXPECT_EQ(log.Count(L"SerializationError [type = 0; index = 99]"), 1);
  EXPECT_EQ(log.Count(L"SerializationError [type = 1; index = null]"), 1);
}

TEST_F(PeerPairTest, ChannelOpenedByTheOperatorUnderTheClientsLabelIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  RtcDataChannel* own = &client.peer->GetDataChannel(kMainChannelLabel);
  Seen<RtcDataChannel::Closed> operatorClosed(operator_);
  Seen<Messages::Keyboard::State> keys(client);
  // The operator's second "desktop_over_dc" replaces its received one there
  // (dropping it); the client refuses it and keeps its own "main".
  operatorDesktop.reset();
  RtcDataChannel& duplicate = operator_.peer->CreateDataChannel(kDesktopChannelLabel, true);
  ASSERT_TRUE(RunUntil([&] { return log.Has(L"Refusing DataChannel \"desktop_over_dc\""); }));
  ASSERT_TRUE(RunUntil([&] {
    for (const auto& e : operatorClosed.events) {
      if (e.source == &duplicate) return true;
    }
    return false;
  }));
  EXPECT_EQ(&client.peer->GetDataChannel(kMainChannelLabel), own);
  // "main" is untouched and still carries messages.
  operatorMain->Send(Messages::Keyboard::State{});
  ASSERT_TRUE(RunUntil([&] { return !keys.events.empty(); }));
}

TEST_F(PeerPairTest, OperatorDisconnectNoticeAndLostPeerRaiseDisconnected) {
  Seen<FhPeer::Disconnected> lost(client);
  ASSERT_NO_FATAL_FAILURE(Connect());
  operator_.server->GetSignalServerProcessor()->TransmitMessageToRemote(*operator_.id, *client.id,
                                                                        DisconnectNotify{});
  ASSERT_TRUE(RunUntil([&] { return lost.events.size() == 1; }));
  clientMain.reset();
  operatorMain.reset();
  clientDesktop.reset();
  operatorDesktop.reset();
  operator_.peer.reset();
  ASSERT_TRUE(RunUntil([&] { return lost.events.size() >= 2; }, 30s));
}

// Without a network: the peer's reactions to events raised directly.
class PeerEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { side.peer.emplace(side.context, "own-id", "remote-id", nullptr, LoopbackConfiguration()); }
  testing::LogCapture log;
  Side side;
};

TEST_F(PeerEventsTest, StatesRaiseConnectedOnceAndDisconnectedPerLoss) {
  Seen<FhPeer::Connected> connected(side);
  Seen<FhPeer::Disconnected> disconnected(side);
  for (RtcState s : {RtcState::New, RtcState::Connecting, RtcState::Connected, RtcState::Disconnected,
                     RtcState::Failed}) {
    side.events.Emit<RtcState>(s);
  }
  EXPECT_EQ(connected.events.size(), 1u);
  EXPECT_EQ(disconnected.events.size(), 2u);
  EXPECT_EQ(side.peer->GetConnectionType(), ConnectionType::None);
}

TEST_F(PeerEventsTest, RelayedMessagesOnlyFromTheRemoteToThisPeer) {
  Seen<FhPeer::Disconnected> disconnected(side);
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    bool taken;
  };
  const Case cases[] = {{"foreign sender", "someone-else", "own-id", false},
                        {"foreign addressee", "remote-id", "someone-else", false},
                        {"empty ids", "", "", false},
                        {"the remote to us", "remote-id", "own-id", true}};
  for (const Case& c : cases) {
    const std::size_t before = disconnected.events.size();
    side.events.Emit<TransmitRequest<DisconnectNotify>>(TransmitRequest<DisconnectNotify>{c.from, c.to, {}});
    EXPECT_EQ(disconnected.events.size() - before, c.taken ? 1u : 0u) << c.name;
  }
  // A foreign description is dropped before the library sees it; the
  // remote's bad one reaches the library, which refuses it.
  side.events.Emit<TransmitRequest<RtcDescription>>(
      TransmitRequest<RtcDescription>{"someone-else", "own-id", RtcDescription{"v=0", 1, 0}});
  EXPECT_EQ(log.Count(L"Dropping RtcDescription from \"someone-else\""), 1);
  EXPECT_FALSE(log.Has(L"Remote RtcDescription"));
  // The remote's description past what a description may hold is dropped
  // before it is logged or read.
  side.events.Emit<TransmitRequest<RtcDescription>>(TransmitRequest<RtcDescription>{
      "remote-id", "own-id", RtcDescription{std::string(rtc::Description::kMaxSize + 1, 'v'), 1, 0}});
  EXPECT_EQ(log.Count(L"Dropping RtcDescription of 1048577 bytes"), 1) << log.Dump().size();
  EXPECT_FALSE(log.Has(L"Remote RtcDescription"));
  EXPECT_FALSE(log.Has(L"EVENT HANDLE EXCEPTION"));
  // The remote's bad candidate reaches the library, which refuses it: a
  // warning with the line's start, not an exception of the event.
  side.events.Emit<TransmitRequest<RtcCandidate>>(
      TransmitRequest<RtcCandidate>{"remote-id", "own-id", RtcCandidate{"not a candidate", "0"}});
  EXPECT_TRUE(log.Has(L"Remote RtcCandidate: not a candidate"));
  EXPECT_TRUE(log.Has(L"Dropping remote RtcCandidate: not a candidate line: \"not a candidate\""));
  EXPECT_FALSE(log.Has(L"EVENT HANDLE EXCEPTION"));
  EXPECT_EQ(side.peer->RemoteCandidatesTaken(), 1u);
  // A sender that is not the remote is logged with its id cut.
  side.events.Emit<TransmitRequest<RtcCandidate>>(
      TransmitRequest<RtcCandidate>{std::string(1000000, 's'), "own-id", RtcCandidate{"candidate:1", "0"}});
  EXPECT_EQ(log.Count(L"Dropping RtcCandidate from \"ssss"), 1);
  EXPECT_TRUE(log.Has(L"... (1000000 bytes)"));
  for (const std::wstring& line : log.Lines()) EXPECT_LT(line.size(), 8192u);
}

TEST_F(PeerEventsTest, DestroyingThePeerRemovesEverySubscription) {
  side.peer.reset();
  EXPECT_EQ(side.events.GetList<RtcState>().Size(), 0u);
  EXPECT_EQ(side.events.GetList<RtcDescription>().Size(), 0u);
  EXPECT_EQ(side.events.GetList<TransmitRequest<RtcCandidate>>().Size(), 0u);
  EXPECT_EQ(side.events.GetList<std::shared_ptr<RtcDataChannel>>().Size(), 0u);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
