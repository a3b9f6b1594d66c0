#pragma once

// Events of file transfer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/events/payloads/payloads.h"

namespace vuri {
namespace farhand {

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
  Message mMessage;
};
template <Direction D>
struct FileDataChunk {
  files::FileDataChunk mChunk;
};
template <Direction D>
struct FileDataChunkAck {
  std::uint64_t mNum;
};
template <Direction D>
struct FileSendingSession {
  std::uint64_t mSessionId;
  TargetFileDirectory mTarget;
};
struct FilesAdded {
  bool mOverwrite;
};
template <Direction D>
struct FilesList {
  std::vector<FileInfo> mFiles;
  std::uint64_t mTotalSize;
  std::uint64_t mSessionId;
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
// A receiving worker stopped on an error (a refused path, a block that
// cannot be joined, inflated or written): receiving is reset and the peer
// told, instead of waiting for acknowledgements that will not come.
struct ReceivingFailed {};
}  // namespace events
}  // namespace files

}  // namespace farhand
}  // namespace vuri
