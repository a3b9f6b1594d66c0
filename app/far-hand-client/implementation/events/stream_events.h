#pragma once

// Events of screen streaming and remote control.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/events/payloads/payloads.h"

namespace vuri {
namespace farhand {

namespace Events {
namespace StreamEncoding {
struct DisplayConfigurationChanged {
  std::uint32_t display_count;
  std::uint32_t display_index;
};
struct PacketEncoded {
  std::vector<std::byte> packet;
};
struct StreamUpdated {
  DisplayInfo display;
};
}  // namespace StreamEncoding
}  // namespace Events

namespace remotecontrol {
namespace events {
struct GetDisplayManager {};
struct GetEmulationInput {};
struct GetScreenCapturer {
  remotecontrol::DisplayInfo display;
};
struct ReturnDisplayManager {
  std::shared_ptr<DisplayManager> manager;
};
struct ReturnEmulationInput {
  std::shared_ptr<EmulationInput> input;
};
struct ReturnScreenCapturer {
  std::shared_ptr<ScreenCapturer> capturer;
};
}  // namespace events
}  // namespace remotecontrol

}  // namespace farhand
}  // namespace vuri
