#include "libs/fh-lib/implementation/network/signaling/signaling_messages.h"

namespace vuri {
namespace farhand {

std::string SignalingErrorName(SignalingErrorType code) {
  static const char* const kNames[] = {
      "SENDER_NOT_REGISTERED", "RECEIVER_NOT_REGISTERED",    "SEND_TO_RECEIVER_ERROR", "UNKNOWN_DATA_TYPE",
      "RECEIVER_ALREADY_CONNECTED", "RECEIVER_DISCONNECTED", "DATA_INCORRECT",          "REGISTER_FAIL",
      "UNABLE_TO_JOIN_GUID",   "DEPRECATED_DATA_TYPE"};
  const auto value = static_cast<std::int32_t>(code);
  if (value >= 0 && value < static_cast<std::int32_t>(sizeof(kNames) / sizeof(kNames[0]))) return kNames[value];
  return std::to_string(value);
}

}  // namespace farhand
}  // namespace vuri
