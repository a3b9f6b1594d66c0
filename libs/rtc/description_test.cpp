#include "libs/rtc/description.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace rtc {
namespace {

// An offer as a browser writes it: session-level attributes, an audio section
// before the data section, LF line ends in places.
const char kOffer[] =
    "v=0\r\n"
    "o=- 4611731400430051336 2 IN IP4 127.0.0.1\r\n"
    "s=-\r\n"
    "t=0 0\r\n"
    "a=group:BUNDLE 1\r\n"
    "a=fingerprint:SHA-256 ab:cd:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
    "a=mid:0\r\n"
    "a=ice-ufrag:audioufrag\r\n"
    "a=sctp-port:1\r\n"
    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\n"
    "c=IN IP4 0.0.0.0\r\n"
    "a=mid:1\r\n"
    "a=ice-ufrag:Ufr4\r\n"
    "a=ice-pwd:passwordpasswordpassword\r\n"
    "a=setup:actpass\r\n"
    "a=sctp-port:5001\r\n"
    "a=max-message-size:262144\r\n"
    "a=candidate:1 1 udp 2113937151 127.0.0.1 50000 typ host generation 0\r\n"
    "a=candidate:2 1 udp 2113937151 abc.local 50001 typ host\r\n"
    "a=candidate:3 1 tcp 1518280447 127.0.0.1 9 typ host tcptype active\r\n"
    "a=end-of-candidates\r\n";

TEST(DescriptionTest, ReadsTheDataSectionOfABrowserOffer) {
  Description d(kOffer, Description::Type::Offer);
  EXPECT_EQ(d.type(), Description::Type::Offer);
  EXPECT_EQ(d.role(), Description::Role::ActPass);
  EXPECT_EQ(d.mid(), "1");
  EXPECT_EQ(d.iceUfrag(), "Ufr4");
  EXPECT_EQ(d.icePwd(), "passwordpasswordpassword");
  ASSERT_EQ(d.fingerprints().size(), 1u);
  EXPECT_EQ(d.fingerprints()[0].algorithm, "sha-256");
  EXPECT_EQ(d.fingerprints()[0].value.substr(0, 8), "AB:CD:EF");
  EXPECT_EQ(d.sctpPort(), 5001);
  EXPECT_EQ(d.maxMessageSize(), 262144u);
  EXPECT_TRUE(d.endOfCandidates());
  // The mDNS name is an address, not a number, but still a candidate line.
  ASSERT_EQ(d.candidates().size(), 3u);
  EXPECT_EQ(d.candidates()[0].mid(), "1");
  EXPECT_EQ(d.candidates()[0].port(), 50000);
  EXPECT_EQ(d.candidates()[2].transportType(), Candidate::TransportType::TcpActive);
}

// An offer as aiortc writes it: a video section first (VP8, two H.264
// profiles, retransmission formats), then the older form of the data section.
const char kVideoFirstOffer[] =
    "v=0\r\n"
    "o=- 4006304313 4006304313 IN IP4 0.0.0.0\r\n"
    "s=-\r\n"
    "t=0 0\r\n"
    "a=group:BUNDLE 0 1\r\n"
    "m=video 39429 UDP/TLS/RTP/SAVPF 97 98 99 100 101 102\r\n"
    "a=sendrecv\r\n"
    "a=mid:0\r\n"
    "a=rtcp-mux\r\n"
    "a=ssrc-group:FID 410875865 845654037\r\n"
    "a=ssrc:410875865 cname:461f\r\n"
    "a=ssrc:845654037 cname:461f\r\n"
    "a=rtpmap:97 VP8/90000\r\n"
    "a=rtpmap:98 rtx/90000\r\n"
    "a=fmtp:98 apt=97\r\n"
    "a=rtpmap:99 H264/90000\r\n"
    "a=fmtp:99 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42001f\r\n"
    "a=rtpmap:100 rtx/90000\r\n"
    "a=rtpmap:101 H264/90000\r\n"
    "a=fmtp:101 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f\r\n"
    "a=rtpmap:102 rtx/90000\r\n"
    "a=ice-ufrag:KKG1\r\n"
    "a=ice-pwd:WR0smyNRCazm3BWOd8yqyY\r\n"
    "a=fingerprint:sha-256 A4:DB:E9\r\n"
    "a=setup:actpass\r\n"
    "m=application 40233 DTLS/SCTP 5001\r\n"
    "a=mid:1\r\n"
    "a=sctpmap:5001 webrtc-datachannel 65535\r\n"
    "a=max-message-size:65536\r\n"
    "a=candidate:1657 1 udp 2130706431 127.0.0.1 40233 typ host\r\n"
    "a=ice-ufrag:3ZFr\r\n"
    "a=ice-pwd:dQ3gcr5SkWnn0nhP8kXTqN\r\n"
    "a=fingerprint:sha-256 A4:DB:E9\r\n"
    "a=setup:actpass\r\n";

TEST(DescriptionTest, ReadsAnOfferWithVideoFirstAndTheOlderDataSection) {
  Description d(kVideoFirstOffer, Description::Type::Offer);
  EXPECT_EQ(d.mid(), "1");
  EXPECT_EQ(d.iceUfrag(), "3ZFr");  // the data section's transport
  EXPECT_EQ(d.sctpPort(), 5001);
  ASSERT_EQ(d.candidates().size(), 1u);
  ASSERT_TRUE(d.video().has_value());
  const Description::Video& v = *d.video();
  EXPECT_EQ(v.mid, "0");
  EXPECT_TRUE(v.first);
  EXPECT_EQ(v.direction, "sendrecv");
  EXPECT_EQ(v.ssrc, 410875865u);
  EXPECT_EQ(v.rtpmap.at(99), "H264/90000");
  // Constrained baseline in mode 1 before baseline; VP8 and rtx never.
  EXPECT_EQ(v.ReceivableH264(), std::optional<uint8_t>(101));
  // Written again, the sections keep their order.
  const std::string again = d.generateSdp();
  EXPECT_LT(again.find("m=video "), again.find("m=application "));
  EXPECT_EQ(Description(again, Description::Type::Offer).video()->ReceivableH264(), std::optional<uint8_t>(101));
}

TEST(DescriptionTest, WrittenTextReadsBackTheSame) {
  Description ours(Description::Type::Answer, Description::Role::Active, "data", "uf", "pw",
                   {"sha-256", "00:11:22"}, 5000, 33554432);
  ours.addCandidate(Candidate("candidate:1 1 UDP 2015363327 127.0.0.1 41000 typ host", "data"));
  ours.setEndOfCandidates(true);
  ours.setMaxPacketSize(16384);
  Description back(ours.generateSdp(), Description::Type::Answer);
  EXPECT_EQ(back.role(), Description::Role::Active);
  EXPECT_EQ(back.mid(), "data");
  EXPECT_EQ(back.iceUfrag(), "uf");
  EXPECT_EQ(back.icePwd(), "pw");
  EXPECT_EQ(back.fingerprints()[0].value, "00:11:22");
  EXPECT_EQ(back.sctpPort(), 5000);
  EXPECT_EQ(back.maxMessageSize(), 33554432u);
  EXPECT_EQ(back.maxPacketSize(), 16384u);
  ASSERT_EQ(back.candidates().size(), 1u);
  EXPECT_EQ(back.candidates()[0].address(), "127.0.0.1");
  EXPECT_TRUE(back.endOfCandidates());
  EXPECT_NE(ours.generateSdp().find("a=setup:active\r\n"), std::string::npos);
}

TEST(DescriptionTest, MissingMaxMessageSizeMeans64KiB) {
  std::string sdp = kOffer;
  sdp.erase(sdp.find("a=max-message-size:262144\r\n"), 27);
  EXPECT_EQ(Description(sdp).maxMessageSize(), 65536u);
}

TEST(DescriptionTest, PacketSizeHintIsReadOnlyWhenWellFormed) {
  // Other implementations write no hint; an unreadable one counts as none.
  const struct {
    const char* line;
    size_t expected;
  } cases[] = {{"", 0}, {"a=x-max-packet-size:16384\r\n", 16384}, {"a=x-max-packet-size:big\r\n", 0},
               {"a=x-max-packet-size:\r\n", 0}};
  for (const auto& c : cases) {
    std::string sdp = kOffer;
    sdp.insert(sdp.find("a=end-of-candidates"), c.line);
    EXPECT_EQ(Description(sdp).maxPacketSize(), c.expected) << "line \"" << c.line << "\"";
  }
  EXPECT_EQ(Description(kOffer).generateSdp().find("x-max-packet-size"), std::string::npos);
}

TEST(DescriptionTest, RefusesUnusableDescriptions) {
  struct Case {
    const char* name;
    std::string from, to;
  };
  const Case cases[] = {
      {"no ufrag", "a=ice-ufrag:Ufr4", "a=x:y"},
      {"no password", "a=ice-pwd:", "a=xx-pwd:"},
      {"no fingerprint", "a=fingerprint:", "a=fingerpaint:"},
      {"bad fingerprint", "ab:cd:EF:01", "ab:cd:EF:0"},
      {"bad setup", "a=setup:actpass", "a=setup:both"},
      {"bad sctp port", "a=sctp-port:5001", "a=sctp-port:70000"},
      {"bad max size", "a=max-message-size:262144", "a=max-message-size:-1"},
      {"m= line without a format", "SAVPF 111", "SAVPF"},
      {"m= line with a bad port", "m=audio 9 ", "m=audio 70000 "},
      {"media id with a control character", "a=mid:0", "a=mid:0\x01"},
  };
  for (const Case& c : cases) {
    std::string sdp = kOffer;
    size_t at = sdp.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.name;
    sdp.replace(at, c.from.size(), c.to);
    EXPECT_THROW(Description{sdp}, std::invalid_argument) << c.name;
  }
}

// Without a data section a description is still read, every section kept
// in order (an offer of it is answered with every section refused); its
// transport is that of its first section that is not rejected.
TEST(DescriptionTest, ReadsADescriptionWithoutADataSection) {
  std::string sdp = kOffer;
  sdp.replace(sdp.find("webrtc-datachannel"), 18, "rtp");
  sdp.replace(sdp.find("m=audio 9"), 9, "m=audio 0");
  Description d(sdp, Description::Type::Offer);
  EXPECT_FALSE(d.hasData());
  ASSERT_EQ(d.sections().size(), 2u);
  EXPECT_EQ(d.sections()[0].media, "audio");
  EXPECT_EQ(d.sections()[0].port, 0);
  EXPECT_EQ(d.sections()[1].media, "application");
  EXPECT_EQ(d.sections()[1].formats, "rtp");
  EXPECT_EQ(d.sections()[1].mid, "1");
  EXPECT_EQ(d.iceUfrag(), "Ufr4");
  EXPECT_TRUE(d.candidates().empty());
  EXPECT_TRUE(Description(kOffer).hasData());
}

TEST(CandidateTest, ReadsTypeAndTransport) {
  struct Case {
    const char* line;
    Candidate::Type type;
    Candidate::TransportType transport;
  };
  const Case cases[] = {
      {"a=candidate:1 1 UDP 1 127.0.0.1 1 typ host", Candidate::Type::Host, Candidate::TransportType::Udp},
      {"candidate:1 1 udp 1 1.2.3.4 1 typ srflx raddr 0.0.0.0 rport 0", Candidate::Type::ServerReflexive,
       Candidate::TransportType::Udp},
      {"candidate:1 1 udp 1 1.2.3.4 1 typ relay", Candidate::Type::Relayed, Candidate::TransportType::Udp},
      {"candidate:1 1 TCP 1 ::1 9 typ host tcptype passive", Candidate::Type::Host,
       Candidate::TransportType::TcpPassive},
      {"candidate:1 1 tcp 1 ::1 9 typ prflx", Candidate::Type::PeerReflexive, Candidate::TransportType::TcpUnknown},
  };
  for (const Case& c : cases) {
    Candidate candidate(c.line, "0");
    EXPECT_EQ(candidate.type(), c.type) << c.line;
    EXPECT_EQ(candidate.transportType(), c.transport) << c.line;
    EXPECT_EQ(candidate.candidate().rfind("candidate:", 0), 0u) << c.line;
  }
  for (const char* bad : {"", "candidate:", "candidate:1 1 udp x 1.2.3.4 1 typ host",
                          "candidate:1 1 udp 1 1.2.3.4 99999 typ host", "foo:1 1 udp 1 h 1 typ host"}) {
    EXPECT_THROW(Candidate{bad}, std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace rtc
