// Interop of the H.264 track with an independent peer, both ways:
// - sending: our offer with data channels and the track on one BUNDLE
//   transport, aiortc's answer; aiortc decrypts the SRTP, rebuilds the access
//   units and decodes them with FFmpeg's H.264 decoder. The stream is made at
//   test time by FFmpeg's encoder (interop/h264_frames.py).
// - receiving: aiortc's offer with a video track and a data channel, our
//   answer; the track surfaces here and carries aiortc's RTP, decrypted, with
//   the parameter sets and key frame its encoder made.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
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

// The NAL unit types that one RTP payload of H.264 carries (RFC 6184:
// single NAL unit, STAP-A, start of an FU-A).
std::vector<int> NalTypes(const binary& packet) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(packet.data());
  size_t header = 12 + 4 * (size_t(bytes[0]) & 0x0f);  // CSRCs
  if ((bytes[0] & 0x10) && packet.size() >= header + 4)  // a header extension
    header += 4 + 4 * (size_t(bytes[header + 2]) << 8 | bytes[header + 3]);
  if (packet.size() <= header + 1) return {};
  const uint8_t* payload = bytes + header;
  const size_t size = packet.size() - header;
  const int type = payload[0] & 0x1f;
  if (type >= 1 && type <= 23) return {type};
  if (type == 28) return (payload[1] & 0x80) ? std::vector<int>{payload[1] & 0x1f} : std::vector<int>{};
  std::vector<int> types;
  if (type == 24) {
    for (size_t at = 1; at + 2 < size;) {
      const size_t length = size_t(payload[at]) << 8 | payload[at + 1];
      if (at + 2 + length > size || length == 0) break;
      types.push_back(payload[at + 2] & 0x1f);
      at += 2 + length;
    }
  }
  return types;
}

TEST(AiortcVideoTest, TrackOfThePeersOfferCarriesItsEncodedVideo) {
  if (!ReceiverAvailable()) GTEST_SKIP() << "python3-aiortc with python3-av (libx264) is not installed";
  Recorder recorder;
  std::vector<std::string> lines;
  std::optional<Description> offer;
  std::shared_ptr<VideoTrack> track;
  std::shared_ptr<DataChannel> channel;
  bool gathered = false, trackOpen = false, channelOpen = false;
  std::vector<binary> packets;
  auto pc = std::make_unique<PeerConnection>(LoopbackConfig());
  pc->onGatheringStateChange([&](PeerConnection::GatheringState s) {
    recorder.Update([&] { gathered = gathered || s == PeerConnection::GatheringState::Complete; });
  });
  pc->onTrack([&](std::shared_ptr<VideoTrack> t) {
    t->onOpen([&] { recorder.Update([&] { trackOpen = true; }); });
    t->onMessage(
        [&](binary packet) {
          recorder.Update([&] {
            if (packets.size() < 2000) packets.push_back(std::move(packet));
          });
        },
        [](std::string) {});
    recorder.Update([&] { track = std::move(t); });
  });
  pc->onDataChannel([&](std::shared_ptr<DataChannel> c) {
    c->onOpen([&] { recorder.Update([&] { channelOpen = true; }); });
    recorder.Update([&] { channel = std::move(c); });
  });

  PeerProcess peer;
  peer.Start({"/usr/bin/python3", AIORTC_VIDEO_SENDER_SCRIPT}, [&](const std::string& line) {
    if (line.rfind("D ", 0) == 0) {
      recorder.Update([&] { offer.emplace(UnescapeLine(line.substr(4)), Description::Type::Offer); });
    } else {
      recorder.Update([&] { lines.push_back(line); });
    }
  });
  ASSERT_TRUE(peer.started());
  ASSERT_TRUE(recorder.WaitFor([&] { return offer.has_value(); }, 30s));
  Description remote = [&] {
    std::lock_guard<std::mutex> lock(recorder.mutex());
    return *offer;
  }();
  ASSERT_TRUE(remote.video().has_value());
  const std::optional<uint8_t> payloadType = remote.video()->ReceivableH264();
  ASSERT_TRUE(payloadType.has_value()) << remote.generateSdp();
  pc->setRemoteDescription(remote);
  ASSERT_TRUE(recorder.WaitFor([&] { return gathered; }));
  peer.Write("D 2 " + EscapeLine(pc->localDescription()->generateSdp()));
  ASSERT_TRUE(recorder.WaitFor([&] { return trackOpen && channelOpen; }, 30s))
      << "track open " << trackOpen << ", channel open " << channelOpen;
  // About two seconds of video.
  ASSERT_TRUE(recorder.WaitFor([&] { return packets.size() >= 60; }, 30s)) << packets.size() << " packets";

  std::lock_guard<std::mutex> lock(recorder.mutex());
  EXPECT_EQ(track->mid(), remote.video()->mid);
  EXPECT_TRUE(track->isReceiving());
  EXPECT_EQ(channel->label(), "operator");
  std::set<int> types;
  uint16_t previous = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(packets[i].data());
    ASSERT_GE(packets[i].size(), 12u);
    EXPECT_EQ(p[0] >> 6, 2);                    // RTP version 2
    EXPECT_EQ(p[1] & 0x7f, *payloadType);      // the answered H.264 format
    const uint32_t ssrc = uint32_t(p[8]) << 24 | uint32_t(p[9]) << 16 | uint32_t(p[10]) << 8 | p[11];
    if (remote.video()->ssrc) {
      EXPECT_EQ(ssrc, remote.video()->ssrc);
    }
    const uint16_t sequence = static_cast<uint16_t>(p[2] << 8 | p[3]);
    if (i > 0) {
      EXPECT_EQ(sequence, static_cast<uint16_t>(previous + 1)) << "packet " << i;
    }
    previous = sequence;
    for (int type : NalTypes(packets[i])) types.insert(type);
  }
  // Decrypted H.264 from aiortc's encoder: parameter sets and a key frame.
  EXPECT_TRUE(types.count(7) && types.count(8) && types.count(5)) << "NAL types seen: " << types.size();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "S connected"), lines.end());
}

}  // namespace
}  // namespace rtc
