#pragma once

// The shared vocabulary of file transfer: direction tag, control codes,
// destination selector and the records that describe files and data.

#include <cstdint>
#include <string>
#include <vector>

namespace vuri {
namespace farhand {
namespace files {

// Whether an event is to be sent to the operator or carries what the
// operator sent.
enum class Direction { SENDING = 0, RECEIVING = 1 };

// The one-byte control code of a file-copy message. Codes above 5 are
// ignored by both sides.
enum class Message : std::uint8_t {
  REQUEST_FILES = 0,
  START_SENDING = 1,
  CANCEL_RECEIVING = 2,
  SENDING_CANCELLED = 3,
  FILES_OFFERED = 4,
  FILES_WITHDRAWN = 5,
};

// Where the receiving side stores a session's files; every value other than
// DOWNLOAD counts as EXPLORER.
enum class TargetFileDirectory : std::int32_t { EXPLORER = 0, DOWNLOAD = 1 };

// One file of a transfer list.
struct FileInfo {
  std::uint64_t mNum = 0;
  std::string mPath;  // UTF-8, relative
  std::uint64_t mSize = 0;
  std::uint16_t mPerms = 0;

  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mNum), v(s.mPath), v(s.mSize), v(s.mPerms);
  }
  friend bool operator==(const FileInfo& a, const FileInfo& b) {
    return a.mNum == b.mNum && a.mPath == b.mPath && a.mSize == b.mSize && a.mPerms == b.mPerms;
  }
};

// One block of one file, as read or as restored after decompression.
struct FileData {
  std::uint64_t mNum = 0;
  std::vector<std::uint8_t> mData;
  bool mEof = false;
};

// One piece of a compressed block as it travels.
struct FileDataChunk {
  std::uint64_t mNum = 0;
  std::vector<std::uint8_t> mData;
  bool mEof = false;
  bool mLast = false;

  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mNum), v(s.mData), v(s.mEof), v(s.mLast);
  }
  friend bool operator==(const FileDataChunk& a, const FileDataChunk& b) {
    return a.mNum == b.mNum && a.mData == b.mData && a.mEof == b.mEof && a.mLast == b.mLast;
  }
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
