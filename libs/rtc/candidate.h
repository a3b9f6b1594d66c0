// One ICE candidate as it travels in signaling: its "candidate:" line and the
// media identification it belongs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rtc {

class Candidate {
 public:
  enum class Type { Unknown = 0, Host = 1, ServerReflexive = 2, PeerReflexive = 3, Relayed = 4 };
  enum class TransportType {
    Unknown = 0,
    Udp = 1,
    TcpActive = 2,
    TcpPassive = 3,
    TcpSo = 4,
    TcpUnknown = 5
  };

  // What a candidate may hold, as in a description: its line at most
  // kMaxLength bytes (Description::kMaxLineLength), its media id at most
  // kMaxMidLength (a description's media id).
  static constexpr size_t kMaxLength = 4096;
  static constexpr size_t kMaxMidLength = 256;

  Candidate() = default;
  // Takes a candidate line with or without the "a=" prefix. Throws
  // std::invalid_argument when the line is not a candidate line or either
  // text passes its bound (before anything of it is read).
  explicit Candidate(std::string candidate, std::string mid = "");

  // The candidate line, "candidate:..." without the "a=" prefix.
  std::string candidate() const { return candidate_; }
  std::string mid() const { return mid_; }
  Type type() const { return type_; }
  TransportType transportType() const { return transport_; }
  std::string address() const { return address_; }
  uint16_t port() const { return port_; }
  uint32_t priority() const { return priority_; }

  operator std::string() const { return candidate_; }

 private:
  std::string candidate_;
  std::string mid_;
  Type type_ = Type::Unknown;
  TransportType transport_ = TransportType::Unknown;
  std::string address_;
  uint16_t port_ = 0;
  uint32_t priority_ = 0;
};

}  // namespace rtc
