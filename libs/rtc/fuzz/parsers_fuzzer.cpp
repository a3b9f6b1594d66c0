// Fuzz target for what a peer controls: description text, candidate lines
// and data-channel open messages. The first byte picks the parser.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "libs/rtc/candidate.h"
#include "libs/rtc/dcep.h"
#include "libs/rtc/description.h"
#include "tests/support/fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t selector = data[0];
  ++data;
  --size;
  std::string text(reinterpret_cast<const char*>(data), size);
  switch (selector % 3) {
    case 0:
      try {
        rtc::Description description(text, rtc::Description::Type::Offer);
        // What this side writes from a parsed description parses again.
        rtc::Description again(description.generateSdp(), rtc::Description::Type::Offer);
        if (again.iceUfrag() != description.iceUfrag() || again.sctpPort() != description.sctpPort())
          __builtin_trap();
        const auto& v = description.video();
        const auto& w = again.video();
        if (v.has_value() != w.has_value()) __builtin_trap();
        // A refused video section is written with what a refusal needs: its
        // media id and port 0.
        if (v && (v->mid != w->mid || v->port != w->port)) __builtin_trap();
        if (v && v->port != 0 &&
            (v->direction != w->direction || v->payloadTypes != w->payloadTypes || v->ssrc != w->ssrc))
          __builtin_trap();
        if (again.sections().size() != description.sections().size()) __builtin_trap();
        // An answer to it has a section for each of its own, with its media id
        // (the data section's as the description reads it: "0" when none).
        rtc::Description answer(rtc::Description::Type::Answer, rtc::Description::Role::Active, description.mid(),
                                "u", "p", {"sha-256", "AB"}, 5000, 65536);
        answer.answerSections(description);
        const std::string answerText = answer.generateSdp();
        // Every refused line answers a line of the offer at least as long: the
        // answer outgrows the offer by its own data section and session lines
        // and a line end per line of a refused section (five at most).
        if (answerText.size() > text.size() + 5 * description.sections().size() + 2048) __builtin_trap();
        rtc::Description answered(answerText, rtc::Description::Type::Answer);
        if (answered.sections().size() != description.sections().size()) __builtin_trap();
        for (size_t i = 0; i < answered.sections().size(); ++i) {
          const auto& offered = description.sections()[i];
          const bool data = offered.use == rtc::Description::Section::Use::Data;
          if (answered.sections()[i].mid != (data ? description.mid() : offered.mid)) __builtin_trap();
          if (!data && answered.sections()[i].port != 0) __builtin_trap();
        }
      } catch (const std::invalid_argument&) {
      }
      break;
    case 1:
      try {
        rtc::Candidate candidate(text, "0");
        (void)candidate.type();
      } catch (const std::invalid_argument&) {
      }
      break;
    case 2:
      if (auto open = rtc::dcep::ParseOpen(reinterpret_cast<const std::byte*>(data), size)) {
        auto encoded = rtc::dcep::EncodeOpen(*open);
        auto back = rtc::dcep::ParseOpen(encoded.data(), encoded.size());
        if (!back || back->label != open->label || back->protocol != open->protocol) __builtin_trap();
      }
      break;
  }
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  using namespace std::string_literals;
  return {
      "\x00v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
      "a=mid:0\r\na=ice-ufrag:abcd\r\na=ice-pwd:0123456789abcdefghijkl\r\n"
      "a=fingerprint:sha-256 AB:CD:EF\r\na=setup:actpass\r\na=sctp-port:5000\r\na=max-message-size:262144\r\n"
      "a=candidate:1 1 udp 2113937151 127.0.0.1 50000 typ host\r\na=end-of-candidates\r\n"s,
      "\x00v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0 video\r\n"
      "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:0\r\na=ice-ufrag:abcd\r\n"
      "a=ice-pwd:0123456789abcdefghijkl\r\na=fingerprint:sha-256 AB:CD:EF\r\na=setup:active\r\n"
      "m=video 9 UDP/TLS/RTP/SAVPF 102 97\r\na=mid:video\r\na=recvonly\r\na=rtcp-mux\r\n"
      "a=rtpmap:102 H264/90000\r\na=ssrc:1 cname:x\r\n"s,
      "\x00v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=ice-ufrag:abcd\r\na=ice-pwd:0123456789abcdefghijkl\r\n"
      "a=fingerprint:sha-256 AB:CD:EF\r\na=setup:actpass\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 111 0\r\na=mid:0\r\na=sendrecv\r\na=rtpmap:111 opus/48000/2\r\n"
      "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:1\r\na=sendonly\r\na=rtpmap:96 H264/90000\r\n"
      "a=fmtp:96 packetization-mode=1\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:2\r\n"
      "m=video 0 UDP/TLS/RTP/SAVPF 97\r\na=mid:3\r\n"s,
      "\x01" "candidate:1 1 udp 2113937151 127.0.0.1 50000 typ host generation 0"s,
      "\x01" "a=candidate:3 1 tcp 1518280447 ::1 9 typ relay raddr 1.2.3.4 rport 5 tcptype active"s,
      "\x02\x03\x81\x00\x00\x00\x00\x00\x01\x00\x04\x00\x01mainp"s,
  };
}

std::vector<std::string> Tokens() {
  return {"\r\n", "a=", ":", " ", "m=application 9 x webrtc-datachannel\n", "a=ice-ufrag:",
          "a=fingerprint:", "a=sctp-port:", "m=video 0 x 102\n", "m=audio 9 x 0\n", "a=mid:", "a=rtpmap:", "a=ssrc:", "a=sendonly", "a=max-message-size:", "typ ", "\xff\xff", "0"};
}

}  // namespace fuzz
