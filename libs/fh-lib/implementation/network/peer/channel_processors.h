#pragma once

// The two endpoints of a session's data channels: the peer message processor
// of "main" (every message a type-indexed record followed by one zero byte;
// each received record becomes the event of its message type, or
// NetworkError<SerializationError>) and the raw video endpoint of
// "desktop_over_dc".

#include "libs/fh-lib/implementation/messages/peer_serialization.h"
#include "libs/fh-lib/implementation/network/peer/fh_data_channel_raw.h"
#include "libs/fh-lib/implementation/network/peer/rtc_data_channel.h"
#include "libs/fh-lib/implementation/network/signaling/connection_processor.h"

namespace vuri {
namespace farhand {

inline constexpr const char* kMainChannelLabel = "main";
inline constexpr const char* kDesktopChannelLabel = "desktop_over_dc";

using FhDataChannelProcessor = ConnectionProcessor<RtcDataChannel, PeerSerialization>;
using FhDesktopChannel = FhDataChannelRaw<Messages::Streaming::PacketGenerated>;

}  // namespace farhand
}  // namespace vuri
