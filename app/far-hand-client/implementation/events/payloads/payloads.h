#pragma once

// The records that events of the catalogue carry; they belong to the
// signaling, screen-streaming and file-transfer code, declared there.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// UserProfileData, statistics::ConnectedSuccessfully and the other signaling
// records.
#include "libs/fh-lib/implementation/network/signaling/signaling_messages.h"
// DisplayInfo, CursorDescription, MouseState, the file-transfer records.
#include "libs/fh-lib/implementation/messages/file_records.h"
#include "libs/fh-lib/implementation/messages/screen_records.h"

namespace vuri {
namespace farhand {

namespace remotecontrol {
class DisplayManager;
class ScreenCapturer;
class EmulationInput;
}  // namespace remotecontrol

}  // namespace farhand
}  // namespace vuri
