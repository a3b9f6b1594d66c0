// The data-channel establishment messages (DATA_CHANNEL_OPEN and its ACK)
// carried in-band on the SCTP stream of the channel they open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "libs/rtc/common.h"

namespace rtc::dcep {

inline constexpr uint32_t kPpidControl = 50;
inline constexpr uint32_t kPpidString = 51;
inline constexpr uint32_t kPpidBinary = 53;
inline constexpr uint32_t kPpidStringEmpty = 56;
inline constexpr uint32_t kPpidBinaryEmpty = 57;

inline constexpr uint8_t kMessageAck = 0x02;
inline constexpr uint8_t kMessageOpen = 0x03;

struct OpenMessage {
  Reliability reliability;
  uint16_t priority = 0;
  std::string label;
  std::string protocol;
};

// Encodes a DATA_CHANNEL_OPEN message.
std::vector<std::byte> EncodeOpen(const OpenMessage& open);
// Encodes a DATA_CHANNEL_ACK message.
std::vector<std::byte> EncodeAck();

// Decodes a DATA_CHANNEL_OPEN message; nullopt when it is short, has an
// unknown channel type or lengths that run past its end.
std::optional<OpenMessage> ParseOpen(const std::byte* data, size_t size);

}  // namespace rtc::dcep
