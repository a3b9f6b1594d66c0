// A session description for one data-channel (application) media section
// and at most one H.264 video section bundled with it: parsing of a peer's
// text and writing of this side's text. Candidates belong to the
// application section, whose transport the video section shares.
//
// Every m= section of a peer's text is kept, in order (sections()), so that
// this side's answer has one section for each of the offer's, with its media
// id: the data section and the video it takes accepted, every other refused
// with port 0 (RFC 3264 section 6, RFC 8829 section 5.3). A refused section
// carries what a refusal needs and no copy of the offer's other lines, so
// that the answer to an offer within the bounds stays within them too. A
// peer's text is bounded before it is read (kMaxSize and the limits beside
// it).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "libs/rtc/candidate.h"

namespace rtc {

class Description {
 public:
  enum class Type { Unspec = 0, Offer = 1, Answer = 2, Pranswer = 3, Rollback = 4 };
  // The DTLS role that the a=setup attribute announces.
  enum class Role { ActPass = 0, Passive = 1, Active = 2 };

  // The video section. For this side's offer: a send-only H.264 track; for
  // its answer: what it takes of the peer's video (recvonly) or the section
  // rejected. For a peer's description: what it offered or answered (`port`
  // 0 means rejected; `payloadTypes` lists its formats).
  struct Video {
    // The format parameters this side writes for H.264.
    static constexpr const char* kH264Parameters =
        "profile-level-id=42e01f;packetization-mode=1;level-asymmetry-allowed=1";

    std::string mid;
    uint16_t port = 9;
    std::string direction = "sendonly";
    std::vector<uint8_t> payloadTypes;
    uint32_t ssrc = 0;  // 0: no a=ssrc lines
    std::string cname, msid, trackId;
    // Encoding name and format parameters by payload type, as a peer's text
    // gives them (a=rtpmap, a=fmtp). This side writes those given here, and
    // H264/90000 with its own parameters for the others.
    std::map<uint8_t, std::string> rtpmap, fmtp;
    // The section stands before the data channels' one.
    bool first = false;

    // The payload type to receive H.264 on: one that the section maps to
    // H264/90000 in packetization mode 1, profile 42e01f preferred; none
    // when the section has no such format.
    std::optional<uint8_t> ReceivableH264() const;
  };

  // One m= section, in the order of the text. `use` says what writes it:
  // the data channels' section (this description's transport), the video
  // section (video() when it is taken), or neither: a section this side does
  // not take, refused in this side's answer.
  //
  // A refused section is written as its m= line with port 0 and the first
  // of its formats (at least one must stay, RFC 3264 section 6), and its
  // a=mid; then, only in answer to a line of the section itself, so that it
  // never outgrows what the peer wrote: a=rtcp-mux when the section had one,
  // the a=rtpmap of that format when the section mapped it, and
  // a=end-of-candidates when the section had a transport of its own (a
  // candidate or a=end-of-candidates). Its transport (ICE credentials,
  // fingerprint, setup) and connection line stand once at session level. A
  // peer that checks every section (aiortc) finds in it what it needs; a
  // peer that starts a transport for it learns that no candidate will come.
  struct Section {
    enum class Use { Data, Video, Other };
    Use use = Use::Other;
    std::string media;      // "audio", "video", "application", ...
    uint16_t port = 0;      // 0: the section is rejected
    std::string protocol;   // "UDP/TLS/RTP/SAVPF", "UDP/DTLS/SCTP", ...
    std::string formats;    // the m= line's formats, one space between each
    std::string mid;        // empty: no a=mid line
    std::string direction;  // "sendrecv", "inactive", ...; empty: no line
    bool rtcpMux = false;   // it had an a=rtcp-mux line
    // The value of its a=rtpmap line for its first format, for example
    // "111 opus/48000/2"; empty when it had none or one long or not
    // printable.
    std::string firstFormatMap;
    // It had an a=candidate or a=end-of-candidates line.
    bool ownTransport = false;

    // The first of `formats`.
    std::string firstFormat() const { return formats.substr(0, formats.find(' ')); }
  };

  // What a peer's text may hold; more is refused (std::invalid_argument)
  // as soon as the text passes the bound, before the rest is read.
  static constexpr size_t kMaxSize = 1024 * 1024;       // bytes of the whole text
  static constexpr size_t kMaxLineLength = 4096;        // bytes of one line
  static constexpr size_t kMaxSections = 1024;          // m= sections
  static constexpr size_t kMaxCandidates = 256;         // candidates of the data section

  struct Fingerprint {
    std::string algorithm;  // lower case, for example "sha-256"
    std::string value;      // upper-case hex pairs separated by ':'
  };

  // Parses a description text. `role` is used when the text has no a=setup
  // line. Throws std::invalid_argument when the text passes a bound, has no
  // or a malformed m= line, a malformed media id, or a data section but not
  // its ICE credentials or a fingerprint. A text without a data section (the first
  // application section for data channels whose port is not 0) is read; its
  // transport attributes come from its first section that is not rejected.
  Description(const std::string& sdp, Type type = Type::Unspec, Role role = Role::ActPass);
  // Builds a description of this side (used by the peer connection).
  Description(Type type, Role role, std::string mid, std::string iceUfrag, std::string icePwd,
              Fingerprint fingerprint, uint16_t sctpPort, size_t maxMessageSize);

  Type type() const { return type_; }
  void setType(Type type) { type_ = type; }
  Role role() const { return role_; }
  std::string typeString() const;
  std::string mid() const { return mid_; }
  std::string iceUfrag() const { return iceUfrag_; }
  std::string icePwd() const { return icePwd_; }
  const std::vector<Fingerprint>& fingerprints() const { return fingerprints_; }
  uint16_t sctpPort() const { return sctpPort_; }
  // The a=max-message-size value; 65536 when absent; 0 means no limit.
  size_t maxMessageSize() const { return maxMessageSize_; }
  // The a=x-max-packet-size value: the largest SCTP packet, in bytes, that
  // the side takes in one DTLS record; 0 when absent (the usual packet size
  // then holds). Only this library writes it.
  size_t maxPacketSize() const { return maxPacketSize_; }
  void setMaxPacketSize(size_t size) { maxPacketSize_ = size; }
  const std::vector<Candidate>& candidates() const { return candidates_; }
  bool endOfCandidates() const { return endOfCandidates_; }

  const std::optional<Video>& video() const { return video_; }
  // Sets the video section; a description without one gets it before or
  // after the data section as `video.first` says.
  void setVideo(Video video);

  const std::vector<Section>& sections() const { return sections_; }
  // Whether the description has a data section.
  bool hasData() const;
  // Makes this description (this side's answer) answer every section of
  // `offer` in its order, with its media ids: its data section by this
  // description's data section, its first video section by video() when
  // set and taken (a port other than 0), every other section refused as
  // Section says. Without a data section in the offer, every section is
  // refused. The BUNDLE group then holds only the accepted sections, the
  // data section first. Every refused line answers a line of the offer at
  // least as long, so the answer's text outgrows the offer's by at most the
  // accepted sections, the session lines and a line end per written line of
  // a refused section (an offer written with bare line feeds).
  void answerSections(const Description& offer);

  void addCandidate(Candidate candidate) { candidates_.push_back(std::move(candidate)); }
  void setEndOfCandidates(bool end) { endOfCandidates_ = end; }

  // The description as text, lines ended by CRLF.
  std::string generateSdp() const;
  operator std::string() const { return generateSdp(); }

 private:
  Type type_ = Type::Unspec;
  Role role_ = Role::ActPass;
  std::string sessionId_;
  std::string mid_ = "0";
  std::string iceUfrag_;
  std::string icePwd_;
  std::vector<Fingerprint> fingerprints_;
  uint16_t sctpPort_ = 5000;
  size_t maxMessageSize_ = 65536;
  size_t maxPacketSize_ = 0;
  std::vector<Candidate> candidates_;
  bool endOfCandidates_ = false;
  std::optional<Video> video_;
  std::vector<Section> sections_;

  void WriteTransport(std::ostream& out, const char* setup) const;
  void WriteData(std::ostream& out, const char* setup) const;
  void WriteVideo(std::ostream& out, const char* setup) const;
  // Writes a section that is neither the data section nor a video section
  // of this description's (refused ones among them), as Section says.
  static void WriteOther(std::ostream& out, const Section& section);
  bool Other(const Section& section) const;
};

}  // namespace rtc
