#include "libs/rtc/rtp_packetizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/rtc/description.h"

namespace rtc::detail {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Nal(uint8_t header, size_t size) {
  Bytes nal(size);
  nal[0] = header;
  for (size_t i = 1; i < size; ++i) nal[i] = static_cast<uint8_t>(i * 7 + 1);  // never 0
  return nal;
}

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(SplitAnnexBTest, FindsEveryUnitWhateverTheStartCode) {
  const Bytes sps = {0x67, 0x42, 0xe0, 0x1f}, pps = {0x68, 0xce, 0x3c, 0x80}, idr = {0x65, 0x88, 0x84, 0x00, 0x21};
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<Bytes> units;
  } cases[] = {
      {"four-byte codes", Join({{0, 0, 0, 1}, sps, {0, 0, 0, 1}, pps, {0, 0, 0, 1}, idr}), {sps, pps, idr}},
      {"three-byte codes", Join({{0, 0, 1}, sps, {0, 0, 1}, pps}), {sps, pps}},
      {"mixed, trailing zero bytes", Join({{0, 0, 0, 1}, sps, {0, 0, 1}, idr, {0, 0}}), {sps, idr}},
      {"bytes before the first code", Join({{9, 9}, {0, 0, 1}, pps}), {pps}},
      {"empty units skipped", Join({{0, 0, 0, 1}, {0, 0, 0, 1}, sps}), {sps}},
      {"no start code", {0x65, 1, 2, 3}, {}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Bytes> got;
    for (const NalUnit& u : SplitAnnexB(c.stream.data(), c.stream.size())) got.emplace_back(u.data, u.data + u.size);
    EXPECT_EQ(got, c.units) << c.name;
  }
}

struct Header {
  bool marker;
  uint8_t pt;
  uint16_t seq;
  uint32_t ts, ssrc;
};

Header Read(const Bytes& p) {
  return {(p[1] & 0x80) != 0, static_cast<uint8_t>(p[1] & 0x7f), static_cast<uint16_t>(p[2] << 8 | p[3]),
          uint32_t(p[4]) << 24 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7],
          uint32_t(p[8]) << 24 | uint32_t(p[9]) << 16 | uint32_t(p[10]) << 8 | p[11]};
}

// Rebuilds the NAL units of an access unit from its packets (RFC 6184 5.6
// and 5.8) and checks the headers on the way.
std::vector<Bytes> Depacketize(const std::vector<Bytes>& packets, uint16_t firstSeq, uint32_t ts) {
  std::vector<Bytes> units;
  Bytes fragment;
  for (size_t i = 0; i < packets.size(); ++i) {
    const Bytes& p = packets[i];
    EXPECT_EQ(p[0], 0x80);
    const Header h = Read(p);
    EXPECT_EQ(h.pt, 102);
    EXPECT_EQ(h.ssrc, 0x01020304u);
    EXPECT_EQ(h.ts, ts);
    EXPECT_EQ(h.seq, static_cast<uint16_t>(firstSeq + i));
    EXPECT_EQ(h.marker, i + 1 == packets.size()) << "packet " << i;
    EXPECT_LE(p.size() - kRtpHeaderSize, kMaxRtpPayload);
    const uint8_t* payload = p.data() + kRtpHeaderSize;
    const size_t n = p.size() - kRtpHeaderSize;
    if ((payload[0] & 0x1f) != 28) {
      EXPECT_TRUE(fragment.empty());
      units.emplace_back(payload, payload + n);
      continue;
    }
    const bool start = payload[1] & 0x80, end = payload[1] & 0x40;
    EXPECT_EQ(start, fragment.empty());
    if (start) fragment.push_back(static_cast<uint8_t>((payload[0] & 0xe0) | (payload[1] & 0x1f)));
    fragment.insert(fragment.end(), payload + 2, payload + n);
    if (end) units.push_back(std::move(fragment)), fragment.clear();
  }
  EXPECT_TRUE(fragment.empty());
  return units;
}

TEST(H264PacketizerTest, SingleUnitsAndFuaFragmentsRebuildTheAccessUnit) {
  struct Case {
    const char* name;
    std::vector<Bytes> units;
    size_t packets;
  } cases[] = {
      {"parameter sets and a small slice", {Nal(0x67, 10), Nal(0x68, 4), Nal(0x65, 300)}, 3},
      {"a unit of exactly the payload limit", {Nal(0x41, kMaxRtpPayload)}, 1},
      {"one byte over the limit", {Nal(0x65, kMaxRtpPayload + 1)}, 2},
      {"a large slice after small units", {Nal(0x67, 10), Nal(0x65, 5000)}, 1 + 5},  // 4999 / 1218
      {"two large slices", {Nal(0x65, 2437), Nal(0x65, 2437)}, 2 + 2},
  };
  for (const Case& c : cases) {
    Bytes stream;
    for (const Bytes& u : c.units) stream.insert(stream.end(), {0, 0, 0, 1}), stream.insert(stream.end(), u.begin(), u.end());
    H264Packetizer packetizer(102, 0x01020304, 65534);  // wraps within the access unit
    const auto packets = packetizer.Packetize(stream.data(), stream.size(), 0xfffffff0u);
    EXPECT_EQ(packets.size(), c.packets) << c.name;
    EXPECT_EQ(Depacketize(packets, 65534, 0xfffffff0u), c.units) << c.name;
    EXPECT_EQ(packetizer.nextSequence(), static_cast<uint16_t>(65534 + packets.size())) << c.name;
  }
}

TEST(H264PacketizerTest, NothingForBytesWithoutUnits) {
  H264Packetizer packetizer(102, 1, 10);
  const Bytes junk = {1, 2, 3};
  EXPECT_TRUE(packetizer.Packetize(junk.data(), junk.size(), 0).empty());
  EXPECT_EQ(packetizer.nextSequence(), 10);
}

TEST(SenderReportTest, LayoutOfRfc3550) {
  const Bytes sr = SenderReport(0x11223344, 0xaabbccdd00112233ULL, 90000, 7, 1234);
  const Bytes expected = {0x80, 200,  0,    6,    0x11, 0x22, 0x33, 0x44, 0xaa, 0xbb, 0xcc, 0xdd, 0x00, 0x11,
                          0x22, 0x33, 0,    1,    0x5f, 0x90, 0,    0,    0,    7,    0,    0,    0x04, 0xd2};
  EXPECT_EQ(sr, expected);
}

// The offer's video section and the answer's verdict survive writing and
// reading (the peer connection re-reads every description it applies).
TEST(VideoSectionTest, OfferAndAnswerRoundTrip) {
  Description offer(Description::Type::Offer, Description::Role::ActPass, "0", "ufrag", "passwordpasswordpassword",
                    {"sha-256", "AB:CD"}, 5000, 262144);
  Description::Video video;
  video.mid = "video";
  video.payloadTypes = {102};
  video.ssrc = 1;
  video.cname = "video";
  video.msid = "stream1";
  video.trackId = "video";
  offer.setVideo(video);
  const std::string text = offer.generateSdp();
  EXPECT_NE(text.find("a=group:BUNDLE 0 video\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("m=video 9 UDP/TLS/RTP/SAVPF 102\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("a=fmtp:102 profile-level-id=42e01f;packetization-mode=1;level-asymmetry-allowed=1\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("a=ssrc:1 msid:stream1 video\r\n"), std::string::npos);
  Description again(text, Description::Type::Offer);
  ASSERT_TRUE(again.video());
  EXPECT_EQ(again.video()->mid, "video");
  EXPECT_EQ(again.video()->direction, "sendonly");
  EXPECT_EQ(again.video()->payloadTypes, std::vector<uint8_t>{102});
  EXPECT_EQ(again.video()->ssrc, 1u);
  EXPECT_EQ(again.mid(), "0");

  const std::string answerBase =
      "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0 video\r\n"
      "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:0\r\na=ice-ufrag:u\r\na=ice-pwd:p\r\n"
      "a=fingerprint:sha-256 AB:CD\r\na=setup:active\r\na=sctp-port:5000\r\n";
  struct Case {
    const char* name;
    std::string video;
    uint16_t port;
    std::string direction;
    std::vector<uint8_t> types;
  } cases[] = {
      {"accepted", "m=video 9 UDP/TLS/RTP/SAVPF 102\r\na=mid:video\r\na=recvonly\r\n", 9, "recvonly", {102}},
      {"rejected", "m=video 0 UDP/TLS/RTP/SAVPF 0\r\na=mid:video\r\n", 0, "sendrecv", {0}},
      {"junk formats", "m=video 9 UDP/TLS/RTP/SAVPF 300 x 97\r\na=inactive\r\n", 9, "inactive", {97}},
  };
  for (const Case& c : cases) {
    Description answer(answerBase + c.video, Description::Type::Answer);
    Description reread(answer.generateSdp(), Description::Type::Answer);
    for (const Description* d : {&answer, &reread}) {
      ASSERT_TRUE(d->video()) << c.name;
      EXPECT_EQ(d->video()->port, c.port) << c.name;
      EXPECT_EQ(d->video()->direction, c.direction) << c.name;
      EXPECT_EQ(d->video()->payloadTypes, c.types) << c.name;
    }
  }
}

}  // namespace
}  // namespace rtc::detail
