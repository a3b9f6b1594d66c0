#pragma once

// Payload types of events whose owners (screen streaming, signaling, file
// transfer) fill in the fields.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// A user's profile as the signaling server gives it (UTF-8 texts).
struct UserProfileData {
  std::string mFullName;
  std::string mCompanyName;
  // Shown under the name on the user's card.
  std::string mDetails;
  // Address of the user's picture, when the profile has one.
  std::optional<std::string> mPhotoUrl;
};

namespace statistics {
// The signaling message that reports a successful connection.
struct ConnectedSuccessfully {};
}  // namespace statistics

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
