#pragma once

// The eighteen messages of the "main" data channel between the client and
// the operator. A message's type index is its position in PeerMessageSet.
// Every message lists its fields in wire order through a static
// Members(self, visit); messages whose body is a shared record derive from it.
//
// The messages are also the event types raised when "main" decodes one.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "libs/fh-lib/implementation/messages/file_records.h"
#include "libs/fh-lib/implementation/messages/screen_records.h"

namespace vuri {
namespace farhand {
namespace Messages {

namespace Streaming {

// Operator: stream the display at this position of the client's list.
struct SelectActiveDisplay {
  std::uint32_t mIndex = 0;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mIndex);
  }
};

struct ClientDisplayConfigurationChanged {
  std::uint32_t mDisplayCount = 0;
  std::uint32_t mActiveIndex = 0;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mDisplayCount), v(s.mActiveIndex);
  }
};

// The description of the display now being captured.
struct StreamInfoUpdated : DisplayInfo {};

struct PacketGenerated {
  std::vector<std::uint8_t> mData;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mData);
  }
};

// Operator: make the next frame a key frame.
struct RtpKeyframeRequest {
  template <class S, class V>
  static void Members(S&, V&) {}
};

}  // namespace Streaming

namespace Clipboard {

struct ProvideClipboard {
  std::vector<std::string> mMimeTypes;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mMimeTypes);
  }
};

struct RequestData {
  std::string mMimeType;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mMimeType);
  }
};

// Announces mChunkCount SendChunk messages for mMimeType.
struct ChunksInfo {
  std::string mMimeType;
  std::uint64_t mChunkCount = 0;
  bool mIsLast = false;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mMimeType), v(s.mChunkCount), v(s.mIsLast);
  }
};

struct SendChunk {
  std::vector<std::uint8_t> mData;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mData);
  }
};

}  // namespace Clipboard

namespace FileCopy {

struct FilesList {
  std::vector<files::FileInfo> mFiles;
  std::uint64_t mTotalSize = 0;
  std::uint64_t mSessionId = 0;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mFiles), v(s.mTotalSize), v(s.mSessionId);
  }
};

struct FileDataChunk {
  std::uint64_t mFileNumber = 0;
  std::vector<std::uint8_t> mData;
  bool mEof = false;
  bool mLastInBlock = false;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mFileNumber), v(s.mData), v(s.mEof), v(s.mLastInBlock);
  }
};

struct FileDataChunkAck {
  std::uint64_t mFileNumber = 0;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mFileNumber);
  }
};

struct FileCopyMessage {
  files::Message mCode = files::Message::REQUEST_FILES;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mCode);
  }
};

struct FileSendingSession {
  std::uint64_t mSessionId = 0;
  files::TargetFileDirectory mTarget = files::TargetFileDirectory::EXPLORER;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mSessionId), v(s.mTarget);
  }
};

}  // namespace FileCopy

namespace Mouse {
struct State : MouseState {};
struct Cursor : CursorDescription {};
}  // namespace Mouse

namespace Keyboard {
struct State : KeyboardButtonState {};
}  // namespace Keyboard

namespace Misc {
struct RequestDownloadLogs {
  std::int32_t mDays = 0;
  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mDays);
  }
};
}  // namespace Misc

}  // namespace Messages

// The messages of "main", in type-index order.
using PeerMessageSet =
    std::tuple<Messages::Streaming::SelectActiveDisplay, Messages::Streaming::ClientDisplayConfigurationChanged,
               Messages::Streaming::StreamInfoUpdated, Messages::Streaming::PacketGenerated,
               Messages::Clipboard::ProvideClipboard, Messages::Clipboard::RequestData,
               Messages::Clipboard::ChunksInfo, Messages::Clipboard::SendChunk, Messages::FileCopy::FilesList,
               Messages::FileCopy::FileDataChunk, Messages::FileCopy::FileDataChunkAck,
               Messages::FileCopy::FileCopyMessage, Messages::Streaming::RtpKeyframeRequest, Messages::Mouse::State,
               Messages::Mouse::Cursor, Messages::Keyboard::State, Messages::Misc::RequestDownloadLogs,
               Messages::FileCopy::FileSendingSession>;

}  // namespace farhand
}  // namespace vuri
