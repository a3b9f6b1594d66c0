#include "libs/rtc/dcep.h"

namespace rtc::dcep {
namespace {

constexpr uint8_t kReliable = 0x00;
constexpr uint8_t kRexmit = 0x01;
constexpr uint8_t kTimed = 0x02;
constexpr uint8_t kUnorderedBit = 0x80;
constexpr size_t kHeaderSize = 12;

void Put16(std::vector<std::byte>& out, uint16_t v) {
  out.push_back(std::byte(v >> 8));
  out.push_back(std::byte(v & 0xff));
}

void Put32(std::vector<std::byte>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v >> 16));
  Put16(out, static_cast<uint16_t>(v & 0xffff));
}

uint16_t Get16(const std::byte* p) { return static_cast<uint16_t>((uint16_t(p[0]) << 8) | uint16_t(p[1])); }
uint32_t Get32(const std::byte* p) { return (uint32_t(Get16(p)) << 16) | Get16(p + 2); }

}  // namespace

std::vector<std::byte> EncodeOpen(const OpenMessage& open) {
  std::vector<std::byte> out;
  out.reserve(kHeaderSize + open.label.size() + open.protocol.size());
  out.push_back(std::byte(kMessageOpen));
  uint8_t type = kReliable;
  uint32_t param = 0;
  switch (open.reliability.type) {
    case Reliability::Type::Reliable: break;
    case Reliability::Type::Rexmit:
      type = kRexmit;
      param = open.reliability.maxRetransmits;
      break;
    case Reliability::Type::Timed:
      type = kTimed;
      param = static_cast<uint32_t>(open.reliability.maxPacketLifeTime.count());
      break;
  }
  if (open.reliability.unordered) type |= kUnorderedBit;
  out.push_back(std::byte(type));
  Put16(out, open.priority);
  Put32(out, param);
  Put16(out, static_cast<uint16_t>(open.label.size()));
  Put16(out, static_cast<uint16_t>(open.protocol.size()));
  for (char c : open.label) out.push_back(std::byte(static_cast<unsigned char>(c)));
  for (char c : open.protocol) out.push_back(std::byte(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::byte> EncodeAck() { return {std::byte(kMessageAck)}; }

std::optional<OpenMessage> ParseOpen(const std::byte* data, size_t size) {
  if (size < kHeaderSize || uint8_t(data[0]) != kMessageOpen) return std::nullopt;
  uint8_t type = uint8_t(data[1]);
  OpenMessage open;
  open.priority = Get16(data + 2);
  uint32_t param = Get32(data + 4);
  size_t labelLength = Get16(data + 8);
  size_t protocolLength = Get16(data + 10);
  if (kHeaderSize + labelLength + protocolLength > size) return std::nullopt;
  open.reliability.unordered = (type & kUnorderedBit) != 0;
  switch (type & ~kUnorderedBit) {
    case kReliable: open.reliability.type = Reliability::Type::Reliable; break;
    case kRexmit:
      open.reliability.type = Reliability::Type::Rexmit;
      open.reliability.maxRetransmits = param;
      break;
    case kTimed:
      open.reliability.type = Reliability::Type::Timed;
      open.reliability.maxPacketLifeTime = std::chrono::milliseconds(param);
      break;
    default: return std::nullopt;
  }
  const char* text = reinterpret_cast<const char*>(data + kHeaderSize);
  open.label.assign(text, labelLength);
  open.protocol.assign(text + labelLength, protocolLength);
  return open;
}

}  // namespace rtc::dcep
