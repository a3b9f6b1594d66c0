// The peer's send-only H.264 track against an independent receiver: the
// aiortc operator (tools/aiortc-operator) joins the client through the local
// signaling server, answers the offer that carries the track beside the data
// channels, and decodes the frames with FFmpeg's H.264 decoder. The frames are
// made at test time by FFmpeg's encoder (libs/rtc/interop/h264_frames.py).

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
#include "libs/fh-lib/implementation/network/peer/channel_processors.h"
#include "libs/fh-lib/implementation/network/peer/fh_peer.h"
#include "libs/fh-lib/implementation/network/testing/peer_side.h"
#include "libs/quillet/quillet/utils/co_invoker.h"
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

}  // namespace
}  // namespace farhand
}  // namespace vuri
