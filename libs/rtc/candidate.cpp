#include "libs/rtc/candidate.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace rtc {
namespace {

bool EqualsIgnoreCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return i == a.size() && !b[i];
}

}  // namespace

Candidate::Candidate(std::string candidate, std::string mid) {
  if (candidate.size() > kMaxLength)
    throw std::invalid_argument("candidate line of " + std::to_string(candidate.size()) + " bytes; at most " +
                                std::to_string(kMaxLength) + " are read");
  if (mid.size() > kMaxMidLength)
    throw std::invalid_argument("candidate media id of " + std::to_string(mid.size()) + " bytes; at most " +
                                std::to_string(kMaxMidLength) + " are read");
  mid_ = std::move(mid);
  while (!candidate.empty() && (candidate.back() == '\r' || candidate.back() == '\n'))
    candidate.pop_back();
  if (candidate.rfind("a=", 0) == 0) candidate.erase(0, 2);
  if (candidate.rfind("candidate:", 0) != 0)
    throw std::invalid_argument("not a candidate line: \"" + candidate.substr(0, 64) + "\"");
  candidate_ = candidate;

  // candidate:<foundation> <component> <transport> <priority> <address> <port> typ <type> ...
  std::istringstream in(candidate_.substr(10));
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  if (fields.size() < 8 || fields[6] != "typ")
    throw std::invalid_argument("malformed candidate line: \"" + candidate_.substr(0, 64) + "\"");
  try {
    unsigned long prio = std::stoul(fields[3]);
    unsigned long port = std::stoul(fields[5]);
    if (prio > 0xffffffffUL || port > 65535) throw std::out_of_range("candidate");
    priority_ = static_cast<uint32_t>(prio);
    port_ = static_cast<uint16_t>(port);
  } catch (const std::logic_error&) {
    throw std::invalid_argument("malformed candidate line: \"" + candidate_.substr(0, 64) + "\"");
  }
  address_ = fields[4];

  const std::string& typ = fields[7];
  if (typ == "host") type_ = Type::Host;
  else if (typ == "srflx") type_ = Type::ServerReflexive;
  else if (typ == "prflx") type_ = Type::PeerReflexive;
  else if (typ == "relay") type_ = Type::Relayed;

  if (EqualsIgnoreCase(fields[2], "udp")) {
    transport_ = TransportType::Udp;
  } else if (EqualsIgnoreCase(fields[2], "tcp")) {
    transport_ = TransportType::TcpUnknown;
    for (size_t i = 8; i + 1 < fields.size(); i += 2) {
      if (fields[i] != "tcptype") continue;
      const std::string& t = fields[i + 1];
      if (t == "active") transport_ = TransportType::TcpActive;
      else if (t == "passive") transport_ = TransportType::TcpPassive;
      else if (t == "so") transport_ = TransportType::TcpSo;
    }
  }
}

}  // namespace rtc
