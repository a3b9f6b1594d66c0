// Test helpers: offers of a peer inside every bound of a description
// (Description::kMax*) and as large as those bounds let them be, for the
// answers to them: Description::kMaxSections sections, the data section
// first, every other one an audio section that this side refuses.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "libs/rtc/rtc.h"
#include "libs/rtc/test_peers.h"

namespace rtc::testing {

// The offer's session part: its transport, which its sections share.
inline std::string OfferHead(const char* end = "\r\n") {
  return std::string("v=0") + end + "o=- 1 2 IN IP4 127.0.0.1" + end + "s=-" + end + "t=0 0" + end +
         "a=ice-ufrag:uf" + end + "a=ice-pwd:passwordpasswordpassword" + end + "a=fingerprint:sha-256 AB:CD:EF" + end +
         "a=setup:actpass" + end;
}

inline std::string OfferDataSection(const std::string& mid, const char* end = "\r\n") {
  return "m=application 9 UDP/DTLS/SCTP webrtc-datachannel" + std::string(end) + "c=IN IP4 0.0.0.0" + end +
         "a=mid:" + mid + end + "a=sctp-port:5000" + end;
}

// An audio section of exactly `size` bytes (at least about 400) with eight
// formats, each with its a=rtpmap and a=fmtp line (the last a=fmtp padded to
// the size): what an answer that copies a refused section's format lines
// grows from.
inline std::string ManyFormatsSection(std::size_t index, std::size_t size) {
  std::string m = "m=audio 9 UDP/TLS/RTP/SAVPF";
  std::string lines;
  for (int i = 0; i < 8; ++i) {
    const std::string pt = std::to_string(96 + i);
    m += " " + pt;
    lines += "a=rtpmap:" + pt + " opus/48000/2\r\na=fmtp:" + pt + " minptime=10;useinbandfec=1";
    if (i < 7) lines += "\r\n";
  }
  std::string section = m + "\r\na=mid:a" + std::to_string(index) + "\r\na=rtcp-mux\r\n" + lines;
  section += ";x=" + std::string(size - section.size() - 5, 'p') + "\r\n";
  return section;
}

// The offer of the report: 811,448 bytes, kMaxSections sections (the data
// section "0" first, then audio sections of eight formats each).
inline std::string ReportedOffer() {
  constexpr std::size_t kSize = 811448;
  std::string offer = OfferHead() + OfferDataSection("0");
  const std::size_t count = Description::kMaxSections - 1;
  const std::size_t each = (kSize - offer.size()) / count;
  const std::size_t extra = (kSize - offer.size()) % count;
  for (std::size_t i = 0; i < count; ++i) offer += ManyFormatsSection(i, each + (i < extra ? 1 : 0));
  return offer;
}

// A section of about `size` bytes (up to about 1,050) whose every line is one
// that a refusal keeps: its m= line of one format, a=mid, a=rtcp-mux, the
// format's a=rtpmap and a=end-of-candidates. The refused answer to it is as
// long as it is when its lines end in CRLF, and a byte a line longer when
// they end in LF. Long tokens take it to `size`: the media id (at most 256
// bytes), the encoding name (its a=rtpmap value at most 256), the protocol
// and the media (each a token of at most 256).
inline std::string FullRefusalSection(std::size_t index, std::size_t size, const char* end = "\r\n") {
  const std::string eol = end;
  std::string mid = "m" + std::to_string(index);
  std::string media = "x-media", protocol = "UDP/TLS/RTP/SAVPF", name = "n";
  auto text = [&] {
    return "m=" + media + " 9 " + protocol + " 111" + eol + "a=mid:" + mid + eol + "a=rtcp-mux" + eol +
           "a=rtpmap:111 " + name + "/48000/2" + eol + "a=end-of-candidates" + eol;
  };
  std::size_t free = size - text().size();
  auto grow = [&free](std::string& token, std::size_t room, char fill) {
    const std::size_t n = free < room ? free : room;
    token.append(n, fill);
    free -= n;
  };
  grow(mid, 250 - mid.size(), 'x');
  grow(name, 240, 'n');
  grow(protocol, 230, 'P');
  grow(media, 240, 'm');
  return text();
}

// kMaxSections sections in at most `size` bytes (less by under a section):
// the data section "0" first, then refused sections of even size.
inline std::string FullRefusalOffer(std::size_t size, const char* end = "\r\n") {
  std::string offer = OfferHead(end) + OfferDataSection("0", end);
  const std::size_t count = Description::kMaxSections - 1;
  const std::size_t each = (size - offer.size()) / count;
  for (std::size_t i = 0; i < count; ++i) offer += FullRefusalSection(i, each, end);
  return offer;
}

// This side's answer to `offer` (its text), set on a fresh connection; empty
// when none came within the wait.
inline std::string AnswerText(const std::string& offer) {
  auto recorder = std::make_shared<Recorder>();
  auto text = std::make_shared<std::string>();
  {
    PeerConnection pc(LoopbackConfig());
    pc.onLocalDescription([recorder, text](Description d) { recorder->Update([&] { *text = d.generateSdp(); }); });
    pc.setRemoteDescription(Description(offer, Description::Type::Offer));
    recorder->WaitFor([&] { return !text->empty(); });
  }
  DrainCallbacks();
  std::lock_guard<std::mutex> lock(recorder->mutex());
  return *text;
}

}  // namespace rtc::testing
