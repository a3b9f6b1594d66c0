// A session description for one data-channel (application) media section
// and at most one H.264 video section bundled with it: parsing of a peer's
// text and writing of this side's text. Candidates belong to the
// application section, whose transport the video section shares.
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

  struct Fingerprint {
    std::string algorithm;  // lower case, for example "sha-256"
    std::string value;      // upper-case hex pairs separated by ':'
  };

  // Parses a description text. `role` is used when the text has no a=setup
  // line. Throws std::invalid_argument when the text has no application media
  // section or lacks the ICE credentials or a fingerprint.
  Description(const std::string& sdp, Type type = Type::Unspec, Role role = Role::ActPass);
  // Builds a description of this side (used by the peer connection).
  Description(Type type, Role role, std::string mid, std::string iceUfrag, std::string icePwd,
              Fingerprint fingerprint, uint16_t sctpPort, size_t maxMessageSize);

  Type type() const { return type_; }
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
  void setVideo(Video video) { video_ = std::move(video); }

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

  void WriteVideo(std::ostream& out, const char* setup) const;
};

}  // namespace rtc
