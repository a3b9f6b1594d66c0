#pragma once

// What the file copy dialog shows: the files being received with their
// progress, and the four question boxes. Changed on the logic thread, read
// by the view on the GUI thread; both run under the application mutex.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/views/message_box.h"

namespace vuri {
namespace farhand {
namespace files {

// One received file: its number, path relative to the transfer's root,
// size, and the bytes written so far (empty before the first report).
struct FileProgress {
  std::uint64_t mNum = 0;
  std::string mPath;
  std::uint64_t mSize = 0;
  std::optional<std::uint64_t> mWritten;

  // " " not started, "-" in progress, "v" complete.
  const char* Mark() const {
    if (!mWritten) return " ";
    return *mWritten == mSize ? "v" : "-";
  }
};

struct FileCopyDialogModel {
  std::vector<FileProgress> mList;
  std::uint64_t mCurrent = 0;
  MessageBoxState mOverwriteQuestion;
  MessageBoxState mCloseQuestion;
  MessageBoxState mCancelAllQuestion;
  MessageBoxState mDiskFullQuestion;
};

// What the dialog asks of the receiving side when the user answers.
class IReceivingControl {
 public:
  virtual ~IReceivingControl() = default;
  // Existing files may be overwritten; the peer may start sending.
  virtual void AcceptOverwrite() = 0;
  // Everything being received is abandoned and the peer told.
  virtual void ResetReceiving() = 0;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
