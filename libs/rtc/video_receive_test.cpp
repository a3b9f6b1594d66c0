// A video track that the peer's offer sends to this side: which offers give
// one (a table of offers answered without a network), and, between two
// connections of this process, the frames of the offerer's sending track
// reaching the answerer's receiving track decrypted and whole, and held back
// by the receiving side's limit on what waits for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "libs/rtc/rtc.h"
#include "libs/rtc/rtp_packetizer.h"
#include "libs/rtc/test_peers.h"

namespace rtc {
namespace {

using namespace std::chrono_literals;
using testing::DrainCallbacks;
using testing::LoopbackConfig;
using testing::Recorder;
using testing::Signaling;

// An offer of a data section and `video`, the video section first when
// `videoFirst`.
std::string OfferText(const std::string& video, bool videoFirst) {
  const std::string head = "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";
  const std::string data =
      "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
      "c=IN IP4 0.0.0.0\r\n"
      "a=mid:0\r\n"
      "a=ice-ufrag:uf\r\n"
      "a=ice-pwd:passwordpasswordpassword\r\n"
      "a=fingerprint:sha-256 AB:CD:EF\r\n"
      "a=setup:actpass\r\n"
      "a=sctp-port:5000\r\n";
  return head + (videoFirst ? video + data : data + video);
}

const char kFormats[] =
    "a=rtpmap:96 VP8/90000\r\n"
    "a=rtpmap:97 H264/90000\r\n"
    "a=fmtp:97 packetization-mode=1;profile-level-id=42001f\r\n"
    "a=rtpmap:98 H264/90000\r\n"
    "a=fmtp:98 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f\r\n"
    "a=rtpmap:99 H264/90000\r\n"
    "a=fmtp:99 packetization-mode=0;profile-level-id=42e01f\r\n";

TEST(RemoteVideoOfferTest, AnswerTakesOnlyH264VideoThatThePeerSends) {
  struct Case {
    const char* name;
    std::string video;
    bool videoFirst;
    std::optional<unsigned> payloadType;  // the track's, when there is one
  };
  const std::string all = "m=video 9 UDP/TLS/RTP/SAVPF 96 97 98 99\r\n";
  const Case cases[] = {
      {"constrained baseline preferred", all + "a=mid:v1\r\na=sendonly\r\n" + kFormats + "a=ssrc:4242 cname:x\r\n",
       false, 98},
      {"video first, baseline only, sendrecv",
       "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\na=mid:v1\r\na=sendrecv\r\n" + std::string(kFormats), true, 97},
      {"packetization mode 0 only", "m=video 9 UDP/TLS/RTP/SAVPF 99\r\na=mid:v1\r\na=sendonly\r\n" +
                                        std::string(kFormats), false, std::nullopt},
      {"VP8 only", "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:v1\r\na=sendonly\r\n" + std::string(kFormats), false,
       std::nullopt},
      {"the peer only receives", all + "a=mid:v1\r\na=recvonly\r\n" + kFormats, false, std::nullopt},
      {"section rejected by the peer", "m=video 0 UDP/TLS/RTP/SAVPF 98\r\na=mid:v1\r\na=sendonly\r\n" +
                                           std::string(kFormats), false, std::nullopt},
      {"no media id", all + "a=sendonly\r\n" + kFormats, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    std::vector<std::string> order;
    std::optional<std::string> answer;
    std::shared_ptr<VideoTrack> track;
    {
      PeerConnection pc(LoopbackConfig());
      pc.onTrack([&](std::shared_ptr<VideoTrack> t) {
        recorder.Update([&] {
          order.push_back("track");
          track = std::move(t);
        });
      });
      pc.onLocalDescription([&](Description d) {
        recorder.Update([&] {
          order.push_back("answer");
          answer = d.generateSdp();
        });
      });
      pc.setRemoteDescription(Description(OfferText(c.video, c.videoFirst), Description::Type::Offer));
      ASSERT_TRUE(recorder.WaitFor([&] { return answer.has_value(); }));
      ASSERT_TRUE(DrainCallbacks());
    }
    std::lock_guard<std::mutex> lock(recorder.mutex());
    const size_t video = answer->find("m=video ");
    ASSERT_NE(video, std::string::npos) << *answer;
    // The answer keeps the offer's order of sections.
    EXPECT_EQ(video < answer->find("m=application "), c.videoFirst) << *answer;
    if (c.payloadType) {
      EXPECT_EQ(order, (std::vector<std::string>{"track", "answer"}));
      ASSERT_TRUE(track);
      EXPECT_EQ(track->mid(), "v1");
      EXPECT_TRUE(track->isReceiving());
      EXPECT_FALSE(track->isOpen());
      const std::string pt = std::to_string(*c.payloadType);
      EXPECT_NE(answer->find("m=video 9 UDP/TLS/RTP/SAVPF " + pt + "\r\n"), std::string::npos) << *answer;
      EXPECT_NE(answer->find("a=recvonly\r\n"), std::string::npos) << *answer;
      EXPECT_NE(answer->find("a=rtpmap:" + pt + " H264/90000\r\n"), std::string::npos) << *answer;
      EXPECT_EQ(answer->find("a=ssrc:"), std::string::npos) << *answer;  // this side sends nothing
      EXPECT_NE(answer->find("a=group:BUNDLE 0 v1\r\n"), std::string::npos) << *answer;
    } else {
      EXPECT_EQ(order, (std::vector<std::string>{"answer"}));
      EXPECT_FALSE(track);
      // Refused with what a refusal needs: port 0, the media id, and none
      // of the offer's transport, direction or stream lines.
      const size_t refused = answer->find("m=video 0 ");
      ASSERT_NE(refused, std::string::npos) << *answer;
      const std::string section = answer->substr(refused, answer->find("\r\nm=", refused) - refused);
      EXPECT_EQ(section.find("a=mid:v1\r\n") != std::string::npos, c.video.find("a=mid:v1") != std::string::npos)
          << section;
      for (const char* line : {"c=", "a=ice-", "a=fingerprint", "a=setup", "a=sendonly", "a=inactive", "a=ssrc"}) {
        EXPECT_EQ(section.find(line), std::string::npos) << line << " in " << section;
      }
      EXPECT_NE(answer->find("a=group:BUNDLE 0\r\n"), std::string::npos) << *answer;
    }
  }
}

// An Annex-B access unit: each NAL unit after a four-byte start code.
binary AccessUnit(const std::vector<std::vector<uint8_t>>& nals) {
  binary out;
  for (const auto& nal : nals) {
    for (uint8_t b : {0, 0, 0, 1}) out.push_back(std::byte(b));
    for (uint8_t b : nal) out.push_back(std::byte(b));
  }
  return out;
}

std::vector<uint8_t> Nal(uint8_t header, size_t size) {
  std::vector<uint8_t> nal(size);
  nal[0] = header;
  for (size_t i = 1; i < size; ++i) nal[i] = static_cast<uint8_t>(i * 7 + header);
  return nal;
}

TEST(VideoReceiveTest, FramesOfThePeersTrackArriveDecryptedAndWhole) {
  Recorder recorder;
  std::shared_ptr<VideoTrack> received;
  bool receivedOpen = false, sentOpen = false;
  std::vector<binary> packets;
  auto offerer = std::make_unique<PeerConnection>(LoopbackConfig());
  auto answerer = std::make_unique<PeerConnection>(LoopbackConfig());
  answerer->onTrack([&](std::shared_ptr<VideoTrack> track) {
    track->onOpen([&] { recorder.Update([&] { receivedOpen = true; }); });
    track->onMessage([&](binary packet) { recorder.Update([&] { packets.push_back(std::move(packet)); }); },
                     [](std::string) {});
    recorder.Update([&] { received = track; });
  });
  VideoTrackInit init;
  init.ssrc = 0x1234;
  std::shared_ptr<VideoTrack> sent = offerer->addVideoTrack(init);
  sent->onOpen([&] { recorder.Update([&] { sentOpen = true; }); });
  Signaling signaling;
  signaling.Join(*offerer, *answerer);
  auto channel = offerer->createDataChannel("main");
  ASSERT_TRUE(recorder.WaitFor([&] { return received && receivedOpen && sentOpen; }, 30s));
  EXPECT_EQ(received->mid(), "video");
  EXPECT_TRUE(received->isReceiving());
  EXPECT_FALSE(sent->isReceiving());

  // A key frame with parameter sets (its slice cut into fragments), a small
  // frame and one of two fragments.
  const std::vector<binary> units = {AccessUnit({Nal(0x67, 12), Nal(0x68, 4), Nal(0x65, 3000)}),
                                     AccessUnit({Nal(0x41, 500)}), AccessUnit({Nal(0x41, 2000)})};
  // The packets the sender makes of them, up to the first sequence number.
  detail::H264Packetizer reference(102, 0x1234, 0);
  std::vector<std::vector<uint8_t>> expected;
  for (size_t i = 0; i < units.size(); ++i) {
    const uint32_t timestamp = sent->startTimestamp() + static_cast<uint32_t>(i * 3000);
    for (auto& p : reference.Packetize(reinterpret_cast<const uint8_t*>(units[i].data()), units[i].size(), timestamp))
      expected.push_back(std::move(p));
    ASSERT_TRUE(sent->sendFrame(units[i], timestamp));
  }
  EXPECT_FALSE(received->sendFrame(units[1], 0));
  ASSERT_TRUE(recorder.WaitFor([&] { return packets.size() >= expected.size(); }))
      << packets.size() << " of " << expected.size();
  ASSERT_TRUE(DrainCallbacks());
  {
    std::lock_guard<std::mutex> lock(recorder.mutex());
    ASSERT_EQ(packets.size(), expected.size());  // the sender reports are not messages
    const auto* first = reinterpret_cast<const uint8_t*>(packets[0].data());
    const unsigned firstSequence = unsigned(first[2]) << 8 | first[3];
    for (size_t i = 0; i < packets.size(); ++i) {
      SCOPED_TRACE("packet " + std::to_string(i));
      const auto* got = reinterpret_cast<const uint8_t*>(packets[i].data());
      const std::vector<uint8_t>& want = expected[i];
      ASSERT_EQ(packets[i].size(), want.size());
      EXPECT_EQ(got[1], want[1]);  // marker and payload type 102
      EXPECT_EQ((unsigned(got[2]) << 8 | got[3]), (firstSequence + i) & 0xffff);
      EXPECT_TRUE(std::equal(got + 4, got + packets[i].size(), want.begin() + 4));  // timestamp, SSRC, payload
    }
  }

  signaling.Detach();
  offerer.reset();
  answerer.reset();
  EXPECT_TRUE(received->isClosed());
}

// A sender that floods the track while the receiver acknowledges nothing:
// at most the limit and one packet wait for the receiver, the rest is
// dropped on arrival; acknowledged, packets pass again.
TEST(VideoReceiveTest, PacketsBeyondTheLimitOfWhatWaitsAreDropped) {
  constexpr size_t kLimit = 64 * 1024;
  Recorder recorder;
  std::shared_ptr<VideoTrack> received;
  bool receivedOpen = false, sentOpen = false;
  std::vector<size_t> held;  // sizes of the packets not yet acknowledged
  size_t mostHeld = 0;
  auto offerer = std::make_unique<PeerConnection>(LoopbackConfig());
  auto answerer = std::make_unique<PeerConnection>(LoopbackConfig());
  answerer->onTrack([&](std::shared_ptr<VideoTrack> track) {
    track->setMaxPendingReceive(kLimit);
    track->onOpen([&] { recorder.Update([&] { receivedOpen = true; }); });
    track->onMessage(
        [&](binary packet) {
          recorder.Update([&] {
            held.push_back(packet.size());
            size_t charge = 0;
            for (size_t size : held) charge += size + kReceivedMessageOverhead;
            mostHeld = std::max(mostHeld, charge);
          });
        },
        [](std::string) {});
    recorder.Update([&] { received = track; });
  });
  std::shared_ptr<VideoTrack> sent = offerer->addVideoTrack();
  sent->onOpen([&] { recorder.Update([&] { sentOpen = true; }); });
  Signaling signaling;
  signaling.Join(*offerer, *answerer);
  auto channel = offerer->createDataChannel("main");
  ASSERT_TRUE(recorder.WaitFor([&] { return received && receivedOpen && sentOpen; }, 30s));

  // Frames of ten packets each, far more than the limit holds.
  const binary frame = AccessUnit({Nal(0x65, 12000)});
  auto flood = [&](uint32_t first) {
    for (uint32_t i = 0; i < 400; ++i) sent->sendFrame(frame, sent->startTimestamp() + (first + i) * 3000);
  };
  flood(0);
  ASSERT_TRUE(recorder.WaitFor([&] { return received->receiveDropped() > 0; }, 30s));
  ASSERT_TRUE(DrainCallbacks());
  {
    std::lock_guard<std::mutex> lock(recorder.mutex());
    EXPECT_LE(mostHeld, kLimit + 1300 + kReceivedMessageOverhead);  // the limit and one packet
    EXPECT_LT(held.size(), 4000u);
    EXPECT_EQ(received->pendingReceive(), mostHeld);
  }

  // Acknowledged, the packets that come next pass again.
  size_t before;
  {
    std::lock_guard<std::mutex> lock(recorder.mutex());
    for (size_t size : held) received->acknowledge(size);
    before = held.size();
  }
  EXPECT_EQ(received->pendingReceive(), 0u);
  flood(400);
  EXPECT_TRUE(recorder.WaitFor([&] { return held.size() > before; }, 30s));

  signaling.Detach();
  offerer.reset();
  answerer.reset();
}

}  // namespace
}  // namespace rtc
