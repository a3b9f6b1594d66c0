// Interop of the send-only H.264 track with an independent receiver: our
// offer with data channels and the track on one BUNDLE transport, aiortc's
// answer; aiortc decrypts the SRTP, rebuilds the access units and decodes
// them with FFmpeg's H.264 decoder. The stream is made at test time by
// FFmpeg's encoder (interop/h264_frames.py).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

#include "libs/rtc/rtc.h"
#include "libs/rtc/test_peers.h"
#include "libs/rtc/test_process.h"

namespace rtc {
namespace {

using namespace std::chrono_literals;
using testing::EscapeLine;
using testing::LoopbackConfig;
using testing::PeerProcess;
using testing::Recorder;
using testing::UnescapeLine;

bool ReceiverAvailable() {
  return std::system("/usr/bin/python3 -c 'import aiortc, av, numpy; av.codec.Codec(\"libx264\", \"w\")' 2>/dev/null") == 0;
}

// The access units written by h264_frames.py.
std::vector<binary> ReadUnits(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<binary> units;
  unsigned char length[4];
  while (in.read(reinterpret_cast<char*>(length), 4)) {
    const size_t n = size_t(length[0]) << 24 | size_t(length[1]) << 16 | size_t(length[2]) << 8 | length[3];
    binary unit(n);
    if (!in.read(reinterpret_cast<char*>(unit.data()), static_cast<std::streamsize>(n))) break;
    units.push_back(std::move(unit));
  }
  return units;
}

TEST(AiortcVideoTest, ReceiverDecodesTheFramesOfTheTrack) {
  if (!ReceiverAvailable()) GTEST_SKIP() << "python3-aiortc with python3-av (libx264) is not installed";
  const std::string path = "/tmp/rtc-video-" + std::to_string(getpid()) + ".h264";
  const std::string make = std::string("/usr/bin/python3 ") + H264_FRAMES_SCRIPT + " " + path + " 30 320 240 >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::vector<binary> units = ReadUnits(path);
  std::remove(path.c_str());
  ASSERT_EQ(units.size(), 30u);

  Recorder recorder;
  std::vector<std::string> lines;
  bool gathered = false, trackOpen = false, channelOpen = false;
  std::mutex pcMutex;
  auto pc = std::make_unique<PeerConnection>(LoopbackConfig());
  pc->onGatheringStateChange([&](PeerConnection::GatheringState s) {
    recorder.Update([&] { gathered = gathered || s == PeerConnection::GatheringState::Complete; });
  });
  std::shared_ptr<VideoTrack> track = pc->addVideoTrack();
  EXPECT_THROW(pc->addVideoTrack(), std::logic_error);
  track->onOpen([&] { recorder.Update([&] { trackOpen = true; }); });
  EXPECT_FALSE(track->sendFrame(units[0], 0));  // not open yet: nothing sent

  PeerProcess peer;
  peer.Start({"/usr/bin/python3", AIORTC_VIDEO_RECEIVER_SCRIPT}, [&](const std::string& line) {
    if (line.rfind("D ", 0) == 0) {
      std::lock_guard<std::mutex> lock(pcMutex);
      if (pc) pc->setRemoteDescription(Description(UnescapeLine(line.substr(4)), Description::Type::Answer));
    } else {
      recorder.Update([&] { lines.push_back(line); });
    }
  });
  ASSERT_TRUE(peer.started());
  auto main = pc->createDataChannel("main");
  main->onOpen([&] { recorder.Update([&] { channelOpen = true; }); });
  EXPECT_THROW(pc->addVideoTrack(), std::logic_error);  // the offer is made
  ASSERT_TRUE(recorder.WaitFor([&] { return gathered; }));
  const std::string offer = pc->localDescription()->generateSdp();
  EXPECT_NE(offer.find("a=group:BUNDLE 0 video"), std::string::npos) << offer;
  peer.Write("D 1 " + EscapeLine(offer));
  ASSERT_TRUE(recorder.WaitFor([&] { return trackOpen && channelOpen; }, 30s))
      << "track open " << trackOpen << ", channel open " << channelOpen;

  // 30 frames at 30 per second, stamped on the 90 kHz clock.
  for (size_t i = 0; i < units.size(); ++i) {
    EXPECT_TRUE(track->sendFrame(units[i], track->startTimestamp() + static_cast<uint32_t>(i * 3000)));
    std::this_thread::sleep_for(33ms);
  }
  auto frames = [&] {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("F ", 0) == 0; });
  };
  // The last frame may wait in the receiver's jitter buffer for the next one.
  EXPECT_TRUE(recorder.WaitFor([&] { return frames() >= 25; }, 20s)) << "decoded " << frames() << " frames";
  std::printf("aiortc decoded %d of %zu frames\n", static_cast<int>(frames()), units.size());
  {
    std::lock_guard<std::mutex> lock(recorder.mutex());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "T video"), lines.end());
    // The sender report went through SRTCP: the receiver knows its SSRC.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("R 1 ", 0) == 0; }));
    for (const std::string& l : lines) {
      if (l.rfind("F ", 0) == 0) {
        EXPECT_EQ(l.substr(0, 10), "F 320 240 ") << l;
      }
    }
  }
  EXPECT_TRUE(main->isOpen());  // the channels share the transport undisturbed

  std::unique_ptr<PeerConnection> closing;
  {
    std::lock_guard<std::mutex> pcLock(pcMutex);
    closing.swap(pc);
  }
  closing.reset();
  EXPECT_TRUE(track->isClosed());
  EXPECT_FALSE(track->sendFrame(units[0], 0));
  main.reset();
}

}  // namespace
}  // namespace rtc
