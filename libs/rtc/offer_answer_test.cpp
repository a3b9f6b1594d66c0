// The answer to a peer's offer: one section for each of the offer's, in its
// order and with its media ids, the data section and the video it takes
// accepted and bundled, every other refused with port 0; and offers past the
// bounds of a description refused before they are answered.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "libs/rtc/rtc.h"
#include "libs/rtc/test_peers.h"

namespace rtc {
namespace {

using testing::DrainCallbacks;
using testing::LoopbackConfig;
using testing::Recorder;

const char kOfferHead[] =
    "v=0\r\n"
    "o=- 1 2 IN IP4 127.0.0.1\r\n"
    "s=-\r\n"
    "t=0 0\r\n"
    "a=ice-ufrag:uf\r\n"
    "a=ice-pwd:passwordpasswordpassword\r\n"
    "a=fingerprint:sha-256 AB:CD:EF\r\n"
    "a=setup:actpass\r\n";

std::string AudioSection(const std::string& mid) {
  return "m=audio 9 UDP/TLS/RTP/SAVPF 111 0\r\nc=IN IP4 0.0.0.0\r\na=mid:" + mid +
         "\r\na=sendrecv\r\na=rtcp-mux\r\na=rtpmap:111 opus/48000/2\r\na=fmtp:111 minptime=10;useinbandfec=1\r\n"
         "a=rtpmap:0 PCMU/8000\r\n";
}

// Video that sends VP8 (96) and H.264 in packetization mode 1 (98).
std::string VideoSection(const std::string& mid) {
  return "m=video 9 UDP/TLS/RTP/SAVPF 96 98\r\nc=IN IP4 0.0.0.0\r\na=mid:" + mid +
         "\r\na=sendonly\r\na=rtcp-mux\r\na=rtpmap:96 VP8/90000\r\na=rtpmap:98 H264/90000\r\n"
         "a=fmtp:98 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f\r\na=ssrc:77 cname:x\r\n";
}

std::string DataSection(const std::string& mid) {
  return "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 0.0.0.0\r\na=mid:" + mid +
         "\r\na=sctp-port:5000\r\n";
}

// One m= section of a written description: its m= line, media id and
// attribute lines.
struct WrittenSection {
  std::string line, mid;
  std::vector<std::string> attributes;
  bool Has(const std::string& attribute) const {
    for (const std::string& a : attributes) {
      if (a == attribute) return true;
    }
    return false;
  }
};

// The sections of `sdp`, and its BUNDLE group's media ids ("" when none).
std::vector<WrittenSection> SectionsOf(const std::string& sdp, std::string* bundle) {
  std::vector<WrittenSection> sections;
  bundle->clear();
  std::istringstream in(sdp);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("m=", 0) == 0) {
      sections.push_back({line.substr(2), "", {}});
    } else if (line.rfind("a=group:BUNDLE ", 0) == 0 && sections.empty()) {
      *bundle = line.substr(15);
    } else if (line.rfind("a=", 0) == 0 && !sections.empty()) {
      if (line.rfind("a=mid:", 0) == 0) sections.back().mid = line.substr(6);
      sections.back().attributes.push_back(line.substr(2));
    }
  }
  return sections;
}

struct Answered {
  std::string text;
  bool track = false;
  bool failed = false;
};

// Sets `offer` on a fresh connection; its answer, whether it took a track
// and whether the connection failed (waited for when `failing`, as the
// failure follows the answer).
Answered Answer(const std::string& offer, bool failing) {
  Recorder recorder;
  Answered answered;
  bool have = false;
  {
    PeerConnection pc(LoopbackConfig());
    pc.onTrack([&](std::shared_ptr<VideoTrack>) { recorder.Update([&] { answered.track = true; }); });
    pc.onStateChange([&](PeerConnection::State s) {
      recorder.Update([&] { answered.failed = answered.failed || s == PeerConnection::State::Failed; });
    });
    pc.onLocalDescription([&](Description d) {
      recorder.Update([&] {
        answered.text = d.generateSdp();
        have = true;
      });
    });
    pc.setRemoteDescription(Description(offer, Description::Type::Offer));
    EXPECT_TRUE(recorder.WaitFor([&] { return have && (answered.failed || !failing); }));
    EXPECT_TRUE(DrainCallbacks());
  }
  std::lock_guard<std::mutex> lock(recorder.mutex());
  return answered;
}

TEST(OfferAnswerTest, AnswerHasASectionForEachOfTheOffersInItsOrder) {
  const std::string refusedAudio = "audio 0 UDP/TLS/RTP/SAVPF 111 0";
  const std::string takenVideo = "video 9 UDP/TLS/RTP/SAVPF 98";
  const std::string refusedVideo = "video 0 UDP/TLS/RTP/SAVPF 96 98";
  const std::string data = "application 9 UDP/DTLS/SCTP webrtc-datachannel";
  struct Case {
    const char* name;
    std::string sections;                                       // of the offer, in order
    std::vector<std::pair<std::string, std::string>> expected;  // the answer's m= lines and mids
    std::string bundle;
    bool track = false;
    bool failed = false;
  };
  std::string many;
  std::vector<std::pair<std::string, std::string>> manyAnswered;
  for (int i = 0; i < 500; ++i) {
    const std::string mid = "m" + std::to_string(i);
    many += i == 250 ? DataSection(mid) : AudioSection(mid);
    manyAnswered.push_back({i == 250 ? data : refusedAudio, mid});
  }
  const Case cases[] = {
      {"audio, video and data", AudioSection("0") + VideoSection("1") + DataSection("2"),
       {{refusedAudio, "0"}, {takenVideo, "1"}, {data, "2"}}, "2 1", true},
      {"data only", DataSection("0"), {{data, "0"}}, "0"},
      {"video only", VideoSection("v"), {{refusedVideo, "v"}}, "", false, true},
      {"audio first", AudioSection("a") + DataSection("d"), {{refusedAudio, "a"}, {data, "d"}}, "d"},
      {"500 sections", many, manyAnswered, "m250"},
      {"two video sections", DataSection("d") + VideoSection("v1") + VideoSection("v2"),
       {{data, "d"}, {takenVideo, "v1"}, {refusedVideo, "v2"}}, "d v1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answered answered = Answer(kOfferHead + c.sections, c.failed);
    std::string bundle;
    const std::vector<WrittenSection> sections = SectionsOf(answered.text, &bundle);
    std::vector<std::pair<std::string, std::string>> got;
    for (const WrittenSection& s : sections) got.push_back({s.line, s.mid});
    EXPECT_EQ(got, c.expected) << answered.text;
    EXPECT_EQ(bundle, c.bundle) << answered.text;
    EXPECT_EQ(answered.track, c.track);
    EXPECT_EQ(answered.failed, c.failed);
    for (const WrittenSection& s : sections) {
      // A refused section keeps the formats the offer described, so that
      // a peer can still read it, carries what every section must, and says
      // that no candidate will come for it.
      if (s.line == refusedAudio) {
        EXPECT_TRUE(s.Has("inactive") && s.Has("rtcp-mux") && s.Has("rtpmap:111 opus/48000/2") &&
                    s.Has("setup:active") && s.Has("end-of-candidates"))
            << answered.text;
      }
      if (s.line.rfind("video 0 ", 0) == 0) {
        EXPECT_TRUE(s.Has("inactive") && s.Has("rtpmap:98 H264/90000") && s.Has("end-of-candidates"))
            << answered.text;
      }
    }
  }
}

TEST(OfferAnswerTest, OffersPastTheBoundsOfADescriptionAreRefused) {
  const std::string head = kOfferHead;
  std::string millions = head + DataSection("0");
  for (int i = 0; i < 1000000; ++i) millions += "m=audio 9 RTP/AVP 0\r\n";
  std::string sections = head + DataSection("0");
  for (size_t i = 0; i < Description::kMaxSections; ++i) sections += "m=audio 0 RTP/AVP 0\r\n";
  std::string candidates = head + DataSection("0");
  for (size_t i = 0; i <= Description::kMaxCandidates; ++i)
    candidates +=
        "a=candidate:" + std::to_string(i) + " 1 udp 1 127.0.0.1 " + std::to_string(1000 + i) + " typ host\r\n";
  const struct {
    const char* name;
    std::string offer;
  } cases[] = {
      {"a million sections", millions},
      {"one section more than a description may hold", sections},
      {"a line longer than a description's line may be",
       head + AudioSection("a") + "a=fmtp:111 " + std::string(Description::kMaxLineLength, 'x') + "\r\n" +
           DataSection("0")},
      {"one candidate more than a description may hold", candidates},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(Description(c.offer, Description::Type::Offer), std::invalid_argument) << c.name;
  }
  // Just within the bounds, the same texts are read.
  sections.erase(sections.rfind("m=audio"));
  EXPECT_EQ(Description(sections, Description::Type::Offer).sections().size(), Description::kMaxSections);
  candidates.erase(candidates.rfind("a=candidate"));
  EXPECT_EQ(Description(candidates, Description::Type::Offer).candidates().size(), Description::kMaxCandidates);
}

// This side offered data channels: an answer that does not take them is
// refused, whatever else it holds.
TEST(OfferAnswerTest, AnswerWithoutTheDataSectionIsRefused) {
  Recorder recorder;
  bool offered = false;
  PeerConnection pc(LoopbackConfig());
  pc.onLocalDescription([&](Description) { recorder.Update([&] { offered = true; }); });
  auto channel = pc.createDataChannel("main");
  ASSERT_TRUE(recorder.WaitFor([&] { return offered; }));
  std::string refused = kOfferHead + DataSection("0");
  refused.replace(refused.find("m=application 9"), 15, "m=application 0");
  for (const std::string& answer : {kOfferHead + AudioSection("0"), refused}) {
    const Description description(answer, Description::Type::Answer);
    EXPECT_FALSE(description.hasData()) << answer;
    EXPECT_THROW(pc.setRemoteDescription(description), std::invalid_argument) << answer;
  }
  EXPECT_FALSE(pc.remoteDescription().has_value());
}

}  // namespace
}  // namespace rtc
