#pragma once

// Events of screen streaming, remote control, clipboard and file transfer.
// The peer messages that double as events are declared with the peer
// message records.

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

namespace clipboard {
namespace events {
// The leg of the clipboard pipeline an event travels on.
struct READING {};
struct WRITING {};
struct TRANSFER_SEND {};
struct TRANSFER_RECV {};

template <class Leg>
struct ChunksInfo {
  std::string mime_type;
  std::uint64_t chunk_count;
  bool last_block;
};
template <class Leg>
struct ProvideClipboard {
  std::vector<std::string> mime_types;
};
template <class Leg>
struct ProvideData {
  std::string mime_type;
  std::vector<std::uint8_t> data;
  bool last_block;
};
template <class Leg>
struct RequestData {
  std::string mime_type;
};
template <class Leg>
struct SendChunk {
  std::vector<std::uint8_t> chunk;
};
struct ClipboardProvidesFiles {
  std::string mime_type;
};
struct ClipboardProvidesOtherData {};
struct FilesInClipboard {
  std::vector<std::string> paths;
};
}  // namespace events
}  // namespace clipboard

namespace files {
struct CancelAllClickedEvent {};
template <bool Confirmed>
struct CancelAllDecision {};
struct CloseClickedEvent {};
template <bool Confirmed>
struct CloseDecision {};
struct DiskIsFullAccept {};
template <bool Confirmed>
struct OverwriteFilesDecision {};

namespace events {
struct ChunkWritten {
  std::uint64_t file_number;
  std::uint64_t bytes_written;
};
struct DownloadFinished {
  std::uint64_t session_id;
};
template <Direction D>
struct FileCopyMessage {
  Message code;
};
template <Direction D>
struct FileDataChunk {
  files::FileDataChunk chunk;
};
template <Direction D>
struct FileDataChunkAck {
  std::uint64_t file_number;
};
template <Direction D>
struct FileSendingSession {
  std::uint64_t session_id;
  TargetFileDirectory target;
};
struct FilesAdded {
  bool some_exist;
};
template <Direction D>
struct FilesList {
  std::vector<FileInfo> files;
  std::uint64_t total_size;
  std::uint64_t session_id;
};
struct NotEnoughSpace {};
struct NotifyAddDownloadFilesList {
  std::vector<FileInfo> files;
};
struct NotifyChunkWritten {
  std::uint64_t file_number;
  std::uint64_t bytes_written;
};
struct NotifyDownloadFinished {};
struct NotifyGetLocalFiles {};
struct NotifyGetRemoteFiles {};
struct NotifyResetLocalFiles {};
struct NotifyResetRemoteFiles {};
struct RequestFilePaths {};
struct RequestOverwriteFiles {};
}  // namespace events
}  // namespace files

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
