// The peer's H.264 tracks against aiortc, both ways:
// - sending: the aiortc operator (tools/aiortc-operator) joins the client
//   through the local signaling server, answers the offer that carries the
//   track beside the data channels, and decodes the frames with FFmpeg's H.264
//   decoder. The frames are made at test time by FFmpeg's encoder
//   (libs/rtc/interop/h264_frames.py).
// - receiving: an aiortc operator offers a video track of its own and a
//   data channel, with or without an audio transceiver before them
//   (libs/rtc/interop/aiortc_video_sender.py); its offer reaches the peer as
//   the signaling client relays it, aiortc takes the answer, the session's
//   channels open, and the track surfaces on the logic thread as an
//   RtcVideoTrack that carries the operator's RTP.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "base/codecs/encoding.h"
#include "libs/fh-lib/implementation/network/peer/channel_processors.h"
#include "libs/fh-lib/implementation/network/peer/fh_peer.h"
#include "libs/fh-lib/implementation/network/testing/peer_side.h"
#include "libs/quillet/quillet/utils/co_invoker.h"
#include "libs/rtc/description.h"
#include "libs/rtc/test_peers.h"
#include "libs/rtc/test_process.h"
#include "tools/signaling-server/local_server_process.h"

namespace vuri {
namespace farhand {
namespace {

using namespace std::chrono_literals;

bool ReceiverAvailable() {
  return std::system("/usr/bin/python3 -c 'import aiortc, av, numpy, websockets; av.codec.Codec(\"libx264\", \"w\")' "
                     "2>/dev/null") == 0;
}

// The access units written by h264_frames.py: a 4-byte big-endian length,
// then the unit's Annex-B bytes.
std::vector<std::vector<std::byte>> ReadUnits(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::vector<std::byte>> units;
  unsigned char length[4];
  while (in.read(reinterpret_cast<char*>(length), 4)) {
    const std::size_t n = std::size_t(length[0]) << 24 | std::size_t(length[1]) << 16 |
                          std::size_t(length[2]) << 8 | length[3];
    std::vector<std::byte> unit(n);
    if (!in.read(reinterpret_cast<char*>(unit.data()), static_cast<std::streamsize>(n))) break;
    units.push_back(std::move(unit));
  }
  return units;
}

using Client = testing::PeerSide;

TEST(FhPeerVideoTest, AiortcOperatorDecodesTheFramesSentOnTheTrack) {
  if (!ReceiverAvailable()) GTEST_SKIP() << "python3-aiortc with python3-av (libx264) is not installed";
  const std::string path = "/tmp/fh-peer-video-" + std::to_string(getpid()) + ".h264";
  const std::string make = std::string("/usr/bin/python3 ") + H264_FRAMES_SCRIPT + " " + path + " 30 320 240 >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const auto units = ReadUnits(path);
  std::remove(path.c_str());
  ASSERT_EQ(units.size(), 30u);

  testing::LogCapture log;
  signaling_server::testing::LocalServerProcess local(SIGNALING_SERVER_PATH);
  Client client;
  client.Register(local.Ws());
  ASSERT_TRUE(client.RunUntil([&] { return client.id.has_value(); }, 20s));
  std::optional<ConnectionID> operatorId;
  client.watch.Connect(std::function<void(const TransmitRequest<ConnectionData>&)>(
      [&](const TransmitRequest<ConnectionData>& data) { operatorId = data.from; }));

  std::mutex mutex;
  std::vector<std::string> lines;
  auto count = [&](const std::string& prefix) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  rtc::testing::PeerProcess aiortc;
  aiortc.Start({"/usr/bin/python3", AIORTC_OPERATOR_SCRIPT, "--url", local.Ws(), "--code", *client.id},
               [&](const std::string& line) {
                 std::lock_guard<std::mutex> lock(mutex);
                 lines.push_back(line);
               });
  ASSERT_TRUE(client.RunUntil([&] { return operatorId.has_value(); }, 30s));
  client.server->SendConnectionAuth(*client.id, *operatorId, ConnectionAuth{0});

  PeerConnectionConfiguration configuration;
  configuration.BindAddress = "127.0.0.1";
  client.peer.emplace(client.context, *client.id, *operatorId, client.server->GetSignalServerProcessor(),
                      configuration);
  RtcVideoTrack& track = client.peer->AddVideoTrack("video");
  EXPECT_TRUE(log.Has(L"Creating VideoTrack \"video\""));
  EXPECT_EQ(&client.peer->GetVideoTrack("video"), &track);
  EXPECT_THROW(client.peer->GetVideoTrack("other"), std::out_of_range);
  bool open = false;
  client.watch.Connect(std::function<void(const RtcVideoTrack::Open&)>(
      [&](const RtcVideoTrack::Open& e) { open = open || e.source == &track; }));
  client.peer->CreateDataChannel(kMainChannelLabel, true);
  client.peer->CreateDataChannel(kDesktopChannelLabel, false);
  // The offer is made: a track can no longer join it.
  EXPECT_THROW(client.peer->AddVideoTrack("late"), std::logic_error);
  ASSERT_TRUE(client.RunUntil([&] { return open; }, 30s)) << log.Dump().size();
  // The receiver's side of the handshake is done once it has taken the
  // channel "main": frames sent before that could lose the key frame.
  ASSERT_TRUE(client.RunUntil([&] { return count("STATUS channel main") > 0; }, 30s));
  EXPECT_EQ(count("STATUS track video"), 1);

  // 30 frames at 30 per second.
  for (const auto& unit : units) {
    track.Send(unit);
    client.RunUntil([] { return false; }, 33ms);
  }
  // The last frame may wait in the receiver's jitter buffer for the next one.
  EXPECT_TRUE(client.RunUntil([&] { return count("VIDEO ") >= 25; }, 20s)) << "decoded " << count("VIDEO ");
  std::lock_guard<std::mutex> lock(mutex);
  for (const std::string& line : lines) {
    if (line.rfind("VIDEO ", 0) == 0) {
      EXPECT_EQ(line, "VIDEO 320 240");
    }
  }
}

// The operator offers its track and a data channel, alone or after an audio
// transceiver that the client does not take: aiortc takes the answer (a
// section for each of its own, in its order), the channels of the session
// open both ways, and the track carries the operator's RTP.
TEST(FhPeerVideoTest, TrackThatTheOperatorsOfferSendsReachesTheLogicThread) {
  if (!ReceiverAvailable()) GTEST_SKIP() << "python3-aiortc with python3-av (libx264) is not installed";
  struct Case {
    const char* name;
    std::vector<std::string> options;  // of aiortc_video_sender.py
  };
  const Case cases[] = {{"video and a data channel", {}}, {"audio, video and a data channel", {"--audio"}}};
  signaling_server::testing::LocalServerProcess local(SIGNALING_SERVER_PATH);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture log;
    // `other` only gives the peer an addressee at the server for what it
    // relays; the operator here talks to the test directly.
    Client client, other;
    client.Register(local.Ws());
    other.Register(local.Ws());
    auto runUntil = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
      const auto deadline = std::chrono::steady_clock::now() + limit;
      while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!(client.Pump() | other.Pump())) std::this_thread::sleep_for(1ms);
      }
      return true;
    };
    ASSERT_TRUE(runUntil([&] { return client.id && other.id; }, 20s));

    std::vector<std::shared_ptr<RtcVideoTrack>> tracks;
    std::optional<RtcDescription> answer;
    std::vector<RtcCandidate> candidates;
    bool gathered = false, open = false, operatorChannelOpen = false;
    std::vector<std::vector<std::byte>> packets;
    client.watch.Connect(std::function<void(const std::shared_ptr<RtcVideoTrack>&)>(
        [&](const std::shared_ptr<RtcVideoTrack>& t) { tracks.push_back(t); }));
    client.watch.Connect(std::function<void(const RtcDescription&)>([&](const RtcDescription& d) { answer = d; }));
    client.watch.Connect(
        std::function<void(const RtcCandidate&)>([&](const RtcCandidate& c) { candidates.push_back(c); }));
    client.watch.Connect(std::function<void(const RtcGatheringState&)>(
        [&](const RtcGatheringState& g) { gathered = gathered || g == RtcGatheringState::Complete; }));
    client.watch.Connect(std::function<void(const RtcVideoTrack::Open&)>(
        [&](const RtcVideoTrack::Open& e) { open = open || (!tracks.empty() && e.source == tracks[0].get()); }));
    client.watch.Connect(std::function<void(const RtcVideoTrack::MessageBinary&)>(
        [&](const RtcVideoTrack::MessageBinary& e) {
          if (!tracks.empty() && e.source == tracks[0].get() && packets.size() < 1000) packets.push_back(e.data);
        }));
    client.watch.Connect(std::function<void(const RtcDataChannel::Open&)>([&](const RtcDataChannel::Open& e) {
      operatorChannelOpen = operatorChannelOpen || (client.peer && client.peer->Holds(e.source) &&
                                                    e.source->GetLabel() == "operator");
    }));

    std::mutex mutex;
    std::optional<std::string> offer;
    std::vector<std::string> lines;
    auto said = [&](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    std::vector<std::string> command = {"/usr/bin/python3", AIORTC_VIDEO_SENDER_SCRIPT};
    command.insert(command.end(), c.options.begin(), c.options.end());
    rtc::testing::PeerProcess aiortc;
    aiortc.Start(command, [&](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      if (line.rfind("D 1 ", 0) == 0) offer = rtc::testing::UnescapeLine(line.substr(4));
      else lines.push_back(line);
    });
    ASSERT_TRUE(aiortc.started());
    PeerConnectionConfiguration configuration;
    configuration.BindAddress = "127.0.0.1";
    client.peer.emplace(client.context, *client.id, *other.id, client.server->GetSignalServerProcessor(),
                        configuration);
    ASSERT_TRUE(runUntil(
        [&] {
          std::lock_guard<std::mutex> lock(mutex);
          return offer.has_value();
        },
        30s));
    const rtc::Description offered(*offer, rtc::Description::Type::Offer);
    ASSERT_TRUE(offered.video() && offered.video()->ReceivableH264());
    const std::string mid = offered.video()->mid;
    const unsigned payloadType = *offered.video()->ReceivableH264();

    // As the signaling client raises the operator's relayed offer.
    client.events.Emit<TransmitRequest<RtcDescription>>(*other.id, *client.id,
                                                        RtcDescription{*offer, 1 /* offer */, 0});
    ASSERT_TRUE(runUntil([&] { return !tracks.empty() && answer && gathered; }, 30s)) << log.Dump().size();
    EXPECT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->GetMid(), mid);
    EXPECT_EQ(&client.peer->GetVideoTrack(mid), tracks[0].get());
    EXPECT_TRUE(log.Has(L"Received VideoTrack \"" + DecodeString(mid, Encoding::UTF8) + L"\""));
    EXPECT_TRUE(log.Has(L"VIDEO TRACK CREATED"));
    EXPECT_EQ(answer->type, 2);  // the library answered the offer
    EXPECT_EQ(rtc::Description(answer->sdp).sections().size(), offered.sections().size()) << answer->sdp;

    rtc::Description reply(answer->sdp, rtc::Description::Type::Answer);
    for (const RtcCandidate& candidate : candidates)
      reply.addCandidate(rtc::Candidate(candidate.candidate, candidate.mid));
    aiortc.Write("D 2 " + rtc::testing::EscapeLine(reply.generateSdp()));
    // After the user's consent the client makes the session's channels on
    // the connection that the operator's offer set up.
    client.peer->CreateDataChannel(kMainChannelLabel, true);
    client.peer->CreateDataChannel(kDesktopChannelLabel, false);
    ASSERT_TRUE(runUntil(
        [&] {
          return open && packets.size() >= 30 && operatorChannelOpen && said("O " + std::string(kMainChannelLabel)) &&
                 said("O " + std::string(kDesktopChannelLabel));
        },
        30s))
        << "answer taken " << said("A") << ", track open " << open << ", " << packets.size()
        << " packets, the operator's channel open " << operatorChannelOpen << ", \"main\" open at the operator "
        << said("O main");
    EXPECT_TRUE(said("A"));
    for (const auto& packet : packets) {
      ASSERT_GE(packet.size(), 12u);
      EXPECT_EQ(unsigned(packet[1]) & 0x7f, payloadType);
    }
    // Packets on a track are frequent: their receipt is not traced; the open is.
    EXPECT_EQ(log.Count(L"MessageBinary"), 0) << log.Dump();
    EXPECT_TRUE(log.Has(L"RECEIVED EVENT")) << log.Dump();
    client.peer.reset();
  }
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
