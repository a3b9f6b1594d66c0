// Small value types shared by the data-channel library's public classes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rtc {

using binary = std::vector<std::byte>;
// One data-channel message: bytes (binary) or UTF-8 text (string).
using message_variant = std::variant<binary, std::string>;

// Default largest message a peer accepts when its description names none.
inline constexpr size_t kDefaultRemoteMaxMessageSize = 65536;
// Largest message this side accepts unless the configuration says otherwise.
inline constexpr size_t kDefaultLocalMaxMessageSize = 262144;

// What one received message counts besides its bytes against a limit on
// received data that waits for the user (WebSocket, VideoTrack): the
// closures and events it passes through on its way to the user.
inline constexpr size_t kReceivedMessageOverhead = 256;

// How a data channel delivers its messages.
struct Reliability {
  enum class Type { Reliable = 0, Rexmit, Timed };
  Type type = Type::Reliable;
  bool unordered = false;
  // Retransmission limit for Type::Rexmit.
  unsigned int maxRetransmits = 0;
  // Lifetime limit for Type::Timed.
  std::chrono::milliseconds maxPacketLifeTime{0};
};

// Settings of a data channel created by this side.
struct DataChannelInit {
  Reliability reliability;
  std::string protocol;
};

}  // namespace rtc
