#pragma once

// Payload types of events whose owners (screen streaming, signaling, file
// transfer) fill in the fields.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// UserProfileData, statistics::ConnectedSuccessfully and the other signaling
// records.
#include "libs/fh-lib/implementation/network/signaling/signaling_messages.h"

namespace vuri {
namespace farhand {

// The cursor's shape: hot spot, size and image bytes.
struct CursorDescription {
  std::int32_t hot_x = 0;
  std::int32_t hot_y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> image;
};

// The display that is streamed.
struct DisplayInfo {};

namespace remotecontrol {
// A display as the display manager enumerates it.
struct DisplayInfo {};
class DisplayManager;
class ScreenCapturer;
class EmulationInput;
}  // namespace remotecontrol

namespace files {
enum class Direction : std::uint8_t { SENDING = 0, RECEIVING = 1 };
// One entry of a file list.
struct FileInfo {};
// One chunk of file data with its file number.
struct FileDataChunk {};
// Where the receiving side puts the files.
struct TargetFileDirectory {};
// A one-byte control code of file transfer.
enum class Message : std::uint8_t {};
}  // namespace files

}  // namespace farhand
}  // namespace vuri
