// An operator whose offer sends video floods the track far faster than the
// logic thread handles it. While the logic thread is held, what the track
// queues for it stays within RtcVideoTrack::kMaxPendingReceive (and one
// packet), the rest is dropped on arrival: both while the session waits for
// the user's consent (the peer answered the offer, the client's channels are
// not made yet) and after it (the client's channels open). Once the logic
// thread runs, every queued packet is handled and reception goes on.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "libs/fh-lib/implementation/network/peer/channel_processors.h"
#include "libs/fh-lib/implementation/network/peer/rtc_peer_connection.h"
#include "app/far-hand-client/implementation/testing/wait_until.h"
#include "libs/rtc/test_peers.h"

namespace vuri {
namespace farhand {
namespace {

using namespace std::chrono_literals;

// The largest packet the operator's track sends: 12 bytes of RTP header and
// a payload of at most 1220 bytes.
constexpr std::size_t kLargestPacket = 12 + 1220;

class ReceivedVideoFloodTest : public ::testing::Test, public testing::FakeAppContext {
 protected:
  // Runs what the logic queue holds; true when it held something.
  bool Pump() {
    auto batch = queue.TakeAll();
    for (auto& closure : batch) closure();
    return !batch.empty();
  }
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!Pump()) std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  testing::LogCapture log;
  EventSubscriptionList watch{events};
};

TEST_F(ReceivedVideoFloodTest, HeldLogicThreadKeepsTheTracksEventsWithinTheBound) {
  PeerConnectionConfiguration configuration;
  configuration.BindAddress = "127.0.0.1";
  auto client = std::make_unique<RtcPeerConnection>(context, configuration);
  std::shared_ptr<RtcVideoTrack> track;
  bool open = false;
  std::size_t packets = 0, bytes = 0;
  watch.Connect(std::function<void(const std::shared_ptr<RtcVideoTrack>&)>(
      [&](const std::shared_ptr<RtcVideoTrack>& t) { track = t; }));
  watch.Connect(std::function<void(const RtcVideoTrack::Open&)>([&](const RtcVideoTrack::Open&) { open = true; }));
  watch.Connect(std::function<void(const RtcVideoTrack::MessageBinary&)>([&](const RtcVideoTrack::MessageBinary& m) {
    ++packets;
    bytes += m.data.size();
  }));

  // The operator: an offer with a video track it sends and a data channel.
  // What it and the client say to each other is relayed on the logic thread.
  rtc::testing::Recorder recorder;
  bool sending = false;
  std::set<std::string> opened;  // the client's channels, open at the operator
  std::vector<std::shared_ptr<rtc::DataChannel>> channels;
  auto op = std::make_unique<rtc::PeerConnection>(rtc::testing::LoopbackConfig());
  RtcPeerConnection* to = client.get();
  op->onLocalDescription([this, to](rtc::Description d) {
    queue.Emplace([to, sdp = std::string(d)] { to->SetRemoteDescription(RtcDescription{sdp, 1, 0}); });
  });
  op->onLocalCandidate([this, to](rtc::Candidate c) {
    queue.Emplace([to, c] { to->AddRemoteCandidate(RtcCandidate{c.candidate(), c.mid()}); });
  });
  op->onDataChannel([&](std::shared_ptr<rtc::DataChannel> channel) {
    const std::string label = channel->label();
    channel->onOpen([&recorder, &opened, label] { recorder.Update([&] { opened.insert(label); }); });
    recorder.Update([&] { channels.push_back(std::move(channel)); });
  });
  rtc::PeerConnection* from = op.get();
  watch.Connect(std::function<void(const RtcDescription&)>([from](const RtcDescription& d) {
    from->setRemoteDescription(rtc::Description(d.sdp, rtc::Description::Type::Answer));
  }));
  watch.Connect(std::function<void(const RtcCandidate&)>(
      [from](const RtcCandidate& c) { from->addRemoteCandidate(rtc::Candidate(c.candidate, c.mid)); }));
  std::shared_ptr<rtc::VideoTrack> video = op->addVideoTrack();
  video->onOpen([&] { recorder.Update([&] { sending = true; }); });
  auto operatorChannel = op->createDataChannel("operator");
  ASSERT_TRUE(RunUntil([&] {
    std::lock_guard<std::mutex> lock(recorder.mutex());
    return track && open && sending;
  })) << log.Dump().size();

  // Floods the track with the logic thread held, then runs it.
  const rtc::binary frame = [] {
    // One IDR slice of 12000 bytes after its start code: ten packets.
    rtc::binary unit(4 + 12000, std::byte{0x5a});
    unit[0] = unit[1] = unit[2] = std::byte{0};
    unit[3] = std::byte{1};
    unit[4] = std::byte{0x65};
    return unit;
  }();
  std::uint32_t frames = 0;
  auto flood = [&](const char* phase) {
    SCOPED_TRACE(phase);
    while (Pump()) {
    }
    const std::uint64_t droppedBefore = track->ReceiveDropped();
    const std::size_t packetsBefore = packets, bytesBefore = bytes, closuresBefore = queue.Size();
    for (int i = 0; i < 1000; ++i, ++frames) video->sendFrame(frame, video->startTimestamp() + frames * 3000);
    // The limit is reached: the track drops what arrives, and everything it
    // let through has been queued for the logic thread.
    ASSERT_TRUE(testing::WaitUntil([&] { return track->ReceiveDropped() > droppedBefore; }));
    ASSERT_TRUE(rtc::testing::DrainCallbacks());
    const std::size_t closures = queue.Size() - closuresBefore;
    const std::size_t pending = track->PendingReceive();
    EXPECT_LE(pending, RtcVideoTrack::kMaxPendingReceive + kLargestPacket + rtc::kReceivedMessageOverhead);

    // What was queued: each packet an event and its acknowledgement. Packets
    // of the flood still on their way when the logic thread runs pass once
    // the window opens again, so as many or more arrive than were pending.
    ASSERT_TRUE(RunUntil([&] { return track->PendingReceive() == 0; }));
    const std::size_t queuedPackets = packets - packetsBefore, queuedBytes = bytes - bytesBefore;
    EXPECT_LE(pending, queuedBytes + queuedPackets * rtc::kReceivedMessageOverhead);
    EXPECT_LE(closures, 2 * queuedPackets + 8);
    std::printf("%s: %zu closures held for the logic thread, %zu packets of %zu bytes (%zu with overhead), "
                "%llu dropped\n",
                phase, closures, queuedPackets, queuedBytes, pending,
                static_cast<unsigned long long>(track->ReceiveDropped() - droppedBefore));
    // Handled, the packets that come next pass again.
    const std::size_t handled = packets;
    video->sendFrame(frame, video->startTimestamp() + frames++ * 3000);
    EXPECT_TRUE(RunUntil([&] { return packets > handled; }));
  };

  flood("waiting for consent");
  // After consent the client makes its channels; the operator takes them.
  auto main = client->CreateDataChannel(kMainChannelLabel, true);
  auto desktop = client->CreateDataChannel(kDesktopChannelLabel, false);
  ASSERT_TRUE(RunUntil([&] {
    std::lock_guard<std::mutex> lock(recorder.mutex());
    return opened.count(kMainChannelLabel) && opened.count(kDesktopChannelLabel);
  }));
  flood("after consent");

  operatorChannel.reset();
  video.reset();
  op.reset();
  channels.clear();
  main.reset();
  desktop.reset();
  track.reset();
  client.reset();
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
