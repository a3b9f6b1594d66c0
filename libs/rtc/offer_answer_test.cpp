// The answer to a peer's offer: one section for each of the offer's, in its
// order and with its media ids, the data section and the video it takes
// accepted and bundled, every other refused with port 0 and only what a
// refusal needs, so that the answer to an offer within the bounds of a
// description stays within them; offers past the bounds refused before they
// are answered; and a peer's trickled candidates bounded as a description's.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "libs/rtc/rtc.h"
#include "libs/rtc/test_offers.h"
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
// other lines (a= lines without their "a=", the others whole).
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
    } else if (!line.empty() && !sections.empty()) {
      sections.back().attributes.push_back(line);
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
// failure follows the answer; without `answering`, the failure alone).
Answered Answer(const std::string& offer, bool failing, bool answering = true) {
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
    EXPECT_TRUE(recorder.WaitFor([&] { return answering ? have && (answered.failed || !failing) : answered.failed; }));
    EXPECT_TRUE(DrainCallbacks());
  }
  std::lock_guard<std::mutex> lock(recorder.mutex());
  return answered;
}

TEST(OfferAnswerTest, AnswerHasASectionForEachOfTheOffersInItsOrder) {
  // A refused section keeps one of its formats, the first.
  const std::string refusedAudio = "audio 0 UDP/TLS/RTP/SAVPF 111";
  const std::string takenVideo = "video 9 UDP/TLS/RTP/SAVPF 98";
  const std::string refusedVideo = "video 0 UDP/TLS/RTP/SAVPF 96";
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
      // A refused section carries what a refusal needs and nothing else: its
      // media id, and in answer to its own lines the RTCP multiplexing and
      // the map of the format it keeps (which a peer that checks every
      // section, aiortc, asks for). Its transport is the session's.
      if (s.line == refusedAudio) {
        EXPECT_EQ(s.attributes, (std::vector<std::string>{"mid:" + s.mid, "rtcp-mux", "rtpmap:111 opus/48000/2"}))
            << answered.text;
      }
      if (s.line == refusedVideo) {
        EXPECT_EQ(s.attributes, (std::vector<std::string>{"mid:" + s.mid, "rtcp-mux", "rtpmap:96 VP8/90000"}))
            << answered.text;
      }
    }
    // The session carries the transport that the refused sections share.
    const std::string session = answered.text.substr(0, answered.text.find("\r\nm="));
    const bool refused = std::any_of(sections.begin(), sections.end(),
                                     [](const WrittenSection& s) { return s.line.find(" 0 ") != std::string::npos; });
    EXPECT_EQ(session.find("a=ice-ufrag:") != std::string::npos, refused) << answered.text;
    EXPECT_EQ(session.find("c=IN IP4 0.0.0.0") != std::string::npos, refused) << answered.text;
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

// Offers inside every bound of a description, as large as they come, are
// answered within the same bounds: this side's answer, read by this side's
// own parser, has a refused section for each offered one, and outgrows the
// offer by no more than its session and data lines and a line end per line
// of a refused section. Without the refusal's own form (a copy of the
// offer's format lines, a connection line and the transport in each
// section), the reported offer's answer was 1,067,312 bytes.
TEST(OfferAnswerTest, AnswerToAnOfferWithinTheBoundsStaysWithinThem) {
  const struct {
    const char* name;
    std::string offer;
  } cases[] = {
      {"the reported offer: 811,448 bytes, 1024 sections of eight formats", testing::ReportedOffer()},
      {"1024 sections of the lines a refusal keeps, 4 KiB short of the bound",
       testing::FullRefusalOffer(Description::kMaxSize - 4096)},
      {"the same with bare line feeds, 8 KiB short of the bound",
       testing::FullRefusalOffer(Description::kMaxSize - 8192, "\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Description offer(c.offer, Description::Type::Offer);
    ASSERT_EQ(offer.sections().size(), Description::kMaxSections);
    const Answered answered = Answer(c.offer, false);
    ASSERT_FALSE(answered.text.empty());
    EXPECT_LE(answered.text.size(), Description::kMaxSize) << "offer " << c.offer.size();
    EXPECT_LE(answered.text.size(), c.offer.size() + 5 * Description::kMaxSections + 2048) << "offer " << c.offer.size();
    const Description answer(answered.text, Description::Type::Answer);
    ASSERT_EQ(answer.sections().size(), offer.sections().size());
    for (size_t i = 0; i < offer.sections().size(); ++i) {
      const Description::Section& offered = offer.sections()[i];
      const Description::Section& taken = answer.sections()[i];
      EXPECT_EQ(taken.mid, offered.mid) << i;
      EXPECT_EQ(taken.port, offered.use == Description::Section::Use::Data ? 9 : 0) << i;
    }
    std::cout << "[ sizes    ] " << c.name << ": offer " << c.offer.size() << " bytes, answer "
              << answered.text.size() << " bytes" << std::endl;
  }
}

// Only an offer a few kilobytes short of the bound, whose lines end in bare
// line feeds, can still have an answer past the bound (each line of a
// refused section gains its carriage return): such an answer is not sent,
// and the connection fails.
TEST(OfferAnswerTest, AnswerThatWouldPassTheBoundIsNotSent) {
  const std::string offer = testing::FullRefusalOffer(Description::kMaxSize, "\n");
  ASSERT_LE(offer.size(), Description::kMaxSize);
  ASSERT_EQ(Description(offer, Description::Type::Offer).sections().size(), Description::kMaxSections);
  const Answered answered = Answer(offer, true, false);
  EXPECT_TRUE(answered.failed);
  EXPECT_TRUE(answered.text.empty()) << answered.text.size();
}

// A peer's candidates that come one by one, before its description or
// without one, take a description's bounds: a line of at most
// Candidate::kMaxLength bytes, a media id of at most Candidate::kMaxMidLength,
// and Description::kMaxCandidates a connection; the first candidate past them
// is logged once, cut. What was kept is applied with the offer.
TEST(OfferAnswerTest, TrickledCandidatesTakeTheBoundsOfADescription) {
  const std::string line = "candidate:1 1 udp 2113937151 127.0.0.1 50000 typ host";
  const std::string longest = line + " x " + std::string(Candidate::kMaxLength - line.size() - 3, 'y');
  ASSERT_EQ(longest.size(), Candidate::kMaxLength);
  EXPECT_NO_THROW(Candidate(longest, std::string(Candidate::kMaxMidLength, 'm')));
  EXPECT_THROW(Candidate(longest + "y", "0"), std::invalid_argument);
  EXPECT_THROW(Candidate(line + " x " + std::string(1000000, 'y'), "0"), std::invalid_argument);
  EXPECT_THROW(Candidate(line, std::string(Candidate::kMaxMidLength + 1, 'm')), std::invalid_argument);

  struct Captured {
    Recorder recorder;
    std::vector<std::string> lines;
  };
  auto captured = std::make_shared<Captured>();
  InitLogger(LogLevel::Warning, [captured](LogLevel, std::string text) {
    captured->recorder.Update([&] { captured->lines.push_back(std::move(text)); });
  });
  Recorder recorder;
  bool answered = false;
  {
    PeerConnection pc(LoopbackConfig());
    pc.onLocalDescription([&](Description) { recorder.Update([&] { answered = true; }); });
    for (size_t i = 0; i < Description::kMaxCandidates + 44; ++i) {
      pc.addRemoteCandidate(Candidate("candidate:" + std::to_string(i) + " 1 udp 1 127.0.0.1 " +
                                          std::to_string(1000 + i) + " typ host " + std::string(3000, 'z'),
                                      "0"));
    }
    EXPECT_EQ(pc.remoteCandidateCount(), Description::kMaxCandidates);
    pc.setRemoteDescription(Description(kOfferHead + DataSection("0"), Description::Type::Offer));
    EXPECT_TRUE(recorder.WaitFor([&] { return answered; }));
    EXPECT_EQ(pc.remoteCandidateCount(), Description::kMaxCandidates);
    EXPECT_TRUE(DrainCallbacks());
  }
  InitLogger(LogLevel::None);
  std::lock_guard<std::mutex> lock(captured->recorder.mutex());
  int drops = 0;
  for (const std::string& text : captured->lines) {
    EXPECT_LE(text.size(), 256u) << text.substr(0, 256);
    if (text.find("dropping the peer's candidates past the 256") != std::string::npos) ++drops;
  }
  EXPECT_EQ(drops, 1);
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
