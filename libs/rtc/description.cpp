#include "libs/rtc/description.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <sstream>
#include <stdexcept>

namespace rtc {

static_assert(Description::kMaxLineLength == Candidate::kMaxLength,
              "a trickled candidate takes the bound of a description's line");

namespace {

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  return s.substr(b);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Parses a non-negative decimal number; nullopt on anything else.
std::optional<uint64_t> ParseNumber(const std::string& s) {
  if (s.empty() || s.size() > 19) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

bool ValidFingerprintValue(const std::string& v) {
  // Hex pairs separated by ':'.
  if (v.size() < 2 || (v.size() + 1) % 3 != 0) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i % 3 == 2) {
      if (v[i] != ':') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(v[i]))) {
      return false;
    }
  }
  return true;
}

constexpr char kEndOfCandidates[] = "a=end-of-candidates";

bool Printable(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// A media id, media or protocol name: printable, without spaces, bounded.
bool ValidToken(const std::string& s) {
  return !s.empty() && s.size() <= 256 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// Reads "<media> <port>[/<count>] <protocol> <format>..." of an m= line.
// Throws std::invalid_argument when a field is missing or unusable.
Description::Section ReadMediaLine(const std::string& body) {
  std::istringstream fields(body);
  Description::Section section;
  std::string port;
  fields >> section.media >> port >> section.protocol;
  auto number = ParseNumber(port.substr(0, port.find('/')));
  if (!ValidToken(section.media) || !ValidToken(section.protocol) || !number || *number > 65535)
    throw std::invalid_argument("malformed m= line");
  section.port = static_cast<uint16_t>(*number);
  for (std::string format; fields >> format;) {
    if (!ValidToken(format)) throw std::invalid_argument("malformed m= line");
    if (!section.formats.empty()) section.formats += ' ';
    section.formats += format;
  }
  if (section.formats.empty()) throw std::invalid_argument("m= line without a format");
  return section;
}

struct Attributes {
  std::string ufrag, pwd, setup;
  std::vector<Description::Fingerprint> fingerprints;
};

// Applies one a= attribute that may stand at session or media level.
void ApplyCommon(const std::string& key, const std::string& value, Attributes& a) {
  if (key == "ice-ufrag") {
    a.ufrag = value;
  } else if (key == "ice-pwd") {
    a.pwd = value;
  } else if (key == "setup") {
    a.setup = value;
  } else if (key == "fingerprint") {
    size_t sp = value.find(' ');
    if (sp == std::string::npos) throw std::invalid_argument("malformed a=fingerprint line");
    std::string algo = Lower(Trim(value.substr(0, sp)));
    std::string fp = Upper(Trim(value.substr(sp + 1)));
    if (!ValidFingerprintValue(fp)) throw std::invalid_argument("malformed a=fingerprint value");
    a.fingerprints.push_back({algo, fp});
  }
}

// The value of `name` in format parameters "a=1;b=2" (lower-cased); empty
// when absent.
std::string FormatParameter(const std::string& parameters, const std::string& name) {
  std::istringstream in(parameters);
  for (std::string item; std::getline(in, item, ';');) {
    item = Trim(item);
    const size_t equals = item.find('=');
    if (equals != std::string::npos && Lower(Trim(item.substr(0, equals))) == name)
      return Lower(Trim(item.substr(equals + 1)));
  }
  return {};
}

}  // namespace

std::optional<uint8_t> Description::Video::ReceivableH264() const {
  std::optional<uint8_t> any;
  for (uint8_t pt : payloadTypes) {
    auto encoding = rtpmap.find(pt);
    if (encoding == rtpmap.end() || Lower(encoding->second) != "h264/90000") continue;
    auto parameters = fmtp.find(pt);
    const std::string text = parameters == fmtp.end() ? std::string() : parameters->second;
    if (FormatParameter(text, "packetization-mode") != "1") continue;
    if (FormatParameter(text, "profile-level-id") == "42e01f") return pt;
    if (!any) any = pt;
  }
  return any;
}

Description::Description(const std::string& sdp, Type type, Role role) : type_(type), role_(role) {
  if (sdp.size() > kMaxSize)
    throw std::invalid_argument("description of " + std::to_string(sdp.size()) + " bytes; at most " +
                                std::to_string(kMaxSize) + " are read");
  // Transport attributes: of the session, of the data section, and of the
  // first section that is not rejected and the first section of all (which
  // stand in for them in a text without a data section).
  Attributes session, data, firstOpen, first;
  Attributes* sectionAttributes = nullptr;  // where the current section's go
  bool haveData = false, haveOpen = false;
  std::optional<std::string> sctpPort, maxMessageSize;

  std::istringstream in(sdp);
  for (std::string raw; std::getline(in, raw);) {
    if (raw.size() > kMaxLineLength)
      throw std::invalid_argument("description line of " + std::to_string(raw.size()) + " bytes; at most " +
                                  std::to_string(kMaxLineLength) + " are read");
    std::string line = Trim(raw);
    if (line.size() < 2 || line[1] != '=') continue;
    char kind = line[0];
    std::string body = line.substr(2);
    if (kind == 'o' && sections_.empty()) {
      std::istringstream o(body);
      std::string user;
      o >> user >> sessionId_;
      continue;
    }
    if (kind == 'm') {
      if (sections_.size() == kMaxSections)
        throw std::invalid_argument("description with more than " + std::to_string(kMaxSections) + " sections");
      Section section = ReadMediaLine(body);
      // The older form of the data section names the SCTP port as its format:
      // m=application <port> DTLS/SCTP <sctp port> (with a=sctpmap).
      const bool legacy = section.media == "application" && section.protocol == "DTLS/SCTP";
      const bool application =
          legacy || (section.media == "application" && section.formats.find("webrtc-datachannel") != std::string::npos);
      if (application && section.port != 0 && !haveData) {
        section.use = Section::Use::Data;
        sectionAttributes = &data;
        haveData = true;
        if (legacy) sctpPort = section.formats.substr(0, section.formats.find(' '));
      } else {
        sectionAttributes = section.port != 0 && !haveOpen ? &firstOpen : sections_.empty() ? &first : nullptr;
        if (section.media == "video" && !video_) {
          // The first video section: m=video <port> <proto> <formats...>
          section.use = Section::Use::Video;
          Video video;
          video.first = !haveData;
          video.port = section.port;
          video.direction = "sendrecv";
          std::istringstream formats(section.formats);
          for (std::string format; formats >> format;) {
            auto pt = ParseNumber(format);
            if (pt && *pt < 128) video.payloadTypes.push_back(static_cast<uint8_t>(*pt));
          }
          video_ = std::move(video);
        }
      }
      haveOpen = haveOpen || section.port != 0;
      sections_.push_back(std::move(section));
      continue;
    }
    if (kind != 'a') continue;
    size_t colon = body.find(':');
    std::string key = body.substr(0, colon);
    std::string value = colon == std::string::npos ? std::string() : Trim(body.substr(colon + 1));
    if (sections_.empty()) {
      ApplyCommon(key, value, session);
      continue;
    }
    Section& section = sections_.back();
    if (sectionAttributes) ApplyCommon(key, value, *sectionAttributes);
    if (key == "mid") {
      if (!value.empty() && !ValidToken(value)) throw std::invalid_argument("unusable a=mid value");
      section.mid = value;
    } else if (key == "sendonly" || key == "recvonly" || key == "sendrecv" || key == "inactive") {
      section.direction = key;
    } else if (key == "rtcp-mux") {
      section.rtcpMux = true;
    } else if (key == "rtpmap" && section.firstFormatMap.empty() && value.size() <= 256 && Printable(value) &&
               value.compare(0, section.firstFormat().size() + 1, section.firstFormat() + " ") == 0) {
      section.firstFormatMap = value;
    } else if (key == "end-of-candidates" || (key == "candidate" && line.size() >= sizeof kEndOfCandidates - 1)) {
      // Answered by a=end-of-candidates when refused: a line at least as long.
      section.ownTransport = true;
    }
    if (section.use == Section::Use::Video) {
      if (key == "mid") {
        video_->mid = value;
      } else if (key == "sendonly" || key == "recvonly" || key == "sendrecv" || key == "inactive") {
        video_->direction = key;
      } else if (key == "ssrc" && video_->ssrc == 0) {
        auto ssrc = ParseNumber(value.substr(0, value.find(' ')));
        if (ssrc && *ssrc <= 0xffffffffULL) video_->ssrc = static_cast<uint32_t>(*ssrc);
      } else if (key == "rtpmap" || key == "fmtp") {
        // a=rtpmap:<pt> <encoding>/<clock>[/<channels>], a=fmtp:<pt> <parameters>
        // An answer may repeat these: only short printable text is kept.
        const size_t space = value.find(' ');
        auto pt = ParseNumber(value.substr(0, space));
        std::string text = space == std::string::npos ? std::string() : Trim(value.substr(space + 1));
        if (pt && *pt < 128 && !text.empty() && text.size() <= 256 && Printable(text))
          (key == "rtpmap" ? video_->rtpmap : video_->fmtp)[static_cast<uint8_t>(*pt)] = std::move(text);
      }
      continue;
    }
    if (section.use != Section::Use::Data) continue;
    if (key == "mid") {
      mid_ = value;
    } else if (key == "sctp-port") {
      sctpPort = value;
    } else if (key == "max-message-size") {
      maxMessageSize = value;
    } else if (key == "x-max-packet-size") {
      // A hint between peers of this library: unreadable means absent.
      auto size = ParseNumber(value);
      maxPacketSize_ = size ? static_cast<size_t>(*size) : 0;
    } else if (key == "candidate") {
      if (candidates_.size() == kMaxCandidates)
        throw std::invalid_argument("description with more than " + std::to_string(kMaxCandidates) + " candidates");
      try {
        candidates_.emplace_back("candidate:" + value, mid_);
      } catch (const std::invalid_argument&) {
        // A candidate this side cannot read (an mDNS name, a new transport) is
        // skipped like one it cannot reach.
      }
    } else if (key == "end-of-candidates") {
      endOfCandidates_ = true;
    }
  }

  if (sections_.empty()) throw std::invalid_argument("description has no media section");
  const Attributes& media = haveData ? data : haveOpen ? firstOpen : first;
  iceUfrag_ = !media.ufrag.empty() ? media.ufrag : session.ufrag;
  icePwd_ = !media.pwd.empty() ? media.pwd : session.pwd;
  fingerprints_ = !media.fingerprints.empty() ? media.fingerprints : session.fingerprints;
  std::string setup = !media.setup.empty() ? media.setup : session.setup;
  if (haveData) {
    if (iceUfrag_.empty() || icePwd_.empty()) throw std::invalid_argument("description lacks ICE credentials");
    if (fingerprints_.empty()) throw std::invalid_argument("description lacks a fingerprint");
  }
  for (Candidate& c : candidates_) c = Candidate(c.candidate(), mid_);

  if (setup == "actpass") role_ = Role::ActPass;
  else if (setup == "passive") role_ = Role::Passive;
  else if (setup == "active") role_ = Role::Active;
  else if (!setup.empty()) throw std::invalid_argument("unknown a=setup value: \"" + setup.substr(0, 64) + "\"");

  if (sctpPort) {
    auto port = ParseNumber(*sctpPort);
    if (!port || *port == 0 || *port > 65535) throw std::invalid_argument("bad a=sctp-port value");
    sctpPort_ = static_cast<uint16_t>(*port);
  }
  if (maxMessageSize) {
    auto size = ParseNumber(*maxMessageSize);
    if (!size) throw std::invalid_argument("bad a=max-message-size value");
    maxMessageSize_ = static_cast<size_t>(*size);
  } else {
    maxMessageSize_ = 65536;
  }
}

Description::Description(Type type, Role role, std::string mid, std::string iceUfrag,
                         std::string icePwd, Fingerprint fingerprint, uint16_t sctpPort,
                         size_t maxMessageSize)
    : type_(type),
      role_(role),
      mid_(std::move(mid)),
      iceUfrag_(std::move(iceUfrag)),
      icePwd_(std::move(icePwd)),
      fingerprints_{std::move(fingerprint)},
      sctpPort_(sctpPort),
      maxMessageSize_(maxMessageSize) {
  std::random_device rd;
  std::uniform_int_distribution<uint64_t> dist(1, 999999999999999ULL);
  sessionId_ = std::to_string(dist(rd));
  Section data;
  data.use = Section::Use::Data;
  sections_.push_back(std::move(data));
}

void Description::setVideo(Video video) {
  const bool first = video.first;
  video_ = std::move(video);
  auto isVideo = [](const Section& s) { return s.use == Section::Use::Video; };
  if (std::any_of(sections_.begin(), sections_.end(), isVideo)) return;
  Section section;
  section.use = Section::Use::Video;
  sections_.insert(first ? sections_.begin() : sections_.end(), std::move(section));
}

bool Description::hasData() const {
  return std::any_of(sections_.begin(), sections_.end(),
                     [](const Section& s) { return s.use == Section::Use::Data; });
}

void Description::answerSections(const Description& offer) {
  const bool data = offer.hasData();
  sections_.clear();
  sections_.reserve(offer.sections_.size());
  for (const Section& offered : offer.sections_) {
    Section answer = offered;
    if (!data) answer.use = Section::Use::Other;
    if (answer.use != Section::Use::Data) {
      // Refused (written as Section says); the video section too, unless
      // this description's video takes it.
      answer.port = 0;
      answer.direction.clear();
    }
    sections_.push_back(std::move(answer));
  }
}

std::string Description::typeString() const {
  switch (type_) {
    case Type::Offer: return "offer";
    case Type::Answer: return "answer";
    case Type::Pranswer: return "pranswer";
    case Type::Rollback: return "rollback";
    default: return "unspec";
  }
}

std::string Description::generateSdp() const {
  const char* setup = role_ == Role::Active ? "active" : role_ == Role::Passive ? "passive" : "actpass";
  std::ostringstream out;
  out << "v=0\r\n"
      << "o=- " << (sessionId_.empty() ? "0" : sessionId_) << " 0 IN IP4 127.0.0.1\r\n"
      << "s=-\r\n"
      << "t=0 0\r\n";
  // Sections written without a transport of their own (refused ones) take
  // the session's connection line and transport.
  if (std::any_of(sections_.begin(), sections_.end(), [this](const Section& s) { return Other(s); })) {
    out << "c=IN IP4 0.0.0.0\r\n";
    WriteTransport(out, setup);
  }
  // The accepted sections share the data section's transport, whatever the
  // order of the sections; refused ones stay out of the group.
  std::string bundle;
  for (const Section& s : sections_) {
    if (s.use == Section::Use::Data) bundle = " " + mid_ + bundle;
    if (s.use == Section::Use::Video && video_ && video_->port != 0) bundle += " " + video_->mid;
  }
  if (!bundle.empty()) out << "a=group:BUNDLE" << bundle << "\r\n";
  for (const Section& s : sections_) {
    if (s.use == Section::Use::Data) WriteData(out, setup);
    else if (!Other(s)) WriteVideo(out, setup);
    else WriteOther(out, s);
  }
  return out.str();
}

void Description::WriteTransport(std::ostream& out, const char* setup) const {
  out << "a=ice-ufrag:" << iceUfrag_ << "\r\n"
      << "a=ice-pwd:" << icePwd_ << "\r\n";
  for (const Fingerprint& f : fingerprints_) out << "a=fingerprint:" << f.algorithm << " " << f.value << "\r\n";
  out << "a=setup:" << setup << "\r\n";
}

void Description::WriteData(std::ostream& out, const char* setup) const {
  out << "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
      << "c=IN IP4 0.0.0.0\r\n"
      << "a=mid:" << mid_ << "\r\n";
  WriteTransport(out, setup);
  out << "a=ice-options:trickle\r\n"
      << "a=sctp-port:" << sctpPort_ << "\r\n"
      << "a=max-message-size:" << maxMessageSize_ << "\r\n";
  if (maxPacketSize_) out << "a=x-max-packet-size:" << maxPacketSize_ << "\r\n";
  for (const Candidate& c : candidates_) out << "a=" << c.candidate() << "\r\n";
  if (endOfCandidates_) out << "a=end-of-candidates\r\n";
}

void Description::WriteVideo(std::ostream& out, const char* setup) const {
  out << "m=video " << video_->port << " UDP/TLS/RTP/SAVPF";
  for (uint8_t pt : video_->payloadTypes) out << " " << unsigned(pt);
  out << "\r\n"
      << "c=IN IP4 0.0.0.0\r\n"
      << "a=mid:" << video_->mid << "\r\n";
  WriteTransport(out, setup);
  out << "a=" << video_->direction << "\r\n"
      << "a=rtcp-mux\r\n";
  for (uint8_t pt : video_->payloadTypes) {
    auto encoding = video_->rtpmap.find(pt);
    out << "a=rtpmap:" << unsigned(pt) << " " << (encoding != video_->rtpmap.end() ? encoding->second : "H264/90000")
        << "\r\n"
        << "a=rtcp-fb:" << unsigned(pt) << " nack pli\r\n"
        << "a=fmtp:" << unsigned(pt) << " ";
    auto parameters = video_->fmtp.find(pt);
    if (parameters != video_->fmtp.end()) out << parameters->second << "\r\n";
    else out << Video::kH264Parameters << "\r\n";
  }
  if (video_->ssrc != 0) {
    if (!video_->msid.empty()) out << "a=msid:" << video_->msid << " " << video_->trackId << "\r\n";
    out << "a=ssrc:" << video_->ssrc << " cname:" << video_->cname << "\r\n";
    if (!video_->msid.empty())
      out << "a=ssrc:" << video_->ssrc << " msid:" << video_->msid << " " << video_->trackId << "\r\n";
  }
}

bool Description::Other(const Section& section) const {
  if (section.use == Section::Use::Data) return false;
  return section.use != Section::Use::Video || !video_ || video_->port == 0;
}

void Description::WriteOther(std::ostream& out, const Section& section) {
  // Refused (port 0): one format is enough, and the lines below answer
  // lines of the section itself, each at least as long. A section that is
  // not refused (a peer's text written again) keeps its formats.
  const bool refused = section.port == 0;
  out << "m=" << section.media << " " << section.port << " " << section.protocol << " "
      << (refused ? section.firstFormat() : section.formats) << "\r\n";
  if (!section.mid.empty()) out << "a=mid:" << section.mid << "\r\n";
  if (!refused && !section.direction.empty()) out << "a=" << section.direction << "\r\n";
  if (section.rtcpMux) out << "a=rtcp-mux\r\n";
  if (!section.firstFormatMap.empty()) out << "a=rtpmap:" << section.firstFormatMap << "\r\n";
  // A refused section has no transport, so no candidate will ever come for
  // it; a peer that started one for it (aiortc) stops waiting at once.
  if (refused && section.ownTransport) out << kEndOfCandidates << "\r\n";
}

}  // namespace rtc
