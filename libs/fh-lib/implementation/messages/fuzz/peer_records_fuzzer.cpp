// Fuzz target for the decoder of peer records, which reads whatever the
// other side of "main" sends. A decoded message writes back to the bytes it
// was read from (a prefix of the input; a bool byte other than 0 comes back
// as 1), and decoding never allocates more than a few times the input,
// whatever counts the record claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "libs/fh-lib/implementation/messages/peer_serialization.h"
#include "tests/support/fuzz_driver.h"

namespace {

// Bytes handed out by operator new while g_counting is set.
bool g_counting = false;
std::size_t g_allocated = 0;

void* Allocate(std::size_t size) {
  if (g_counting) g_allocated += size;
  return std::malloc(size ? size : 1);
}

}  // namespace

// These replace the global pair, so malloc and free are the matching
// functions here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using vuri::farhand::PeerSerialization;
using vuri::farhand::SerializationError;
using vuri::farhand::SerializationErrorType;
namespace M = vuri::farhand::Messages;

const PeerSerialization kCodec;

std::string Encode(const PeerSerialization::Decoded& decoded) {
  return std::visit(
      [](const auto& m) -> std::string {
        if constexpr (std::is_same<std::decay_t<decltype(m)>, SerializationError>::value) {
          return {};
        } else {
          return kCodec.Serialize(m);
        }
      },
      decoded);
}

std::uint32_t IndexOf(const std::string& input) {
  std::uint32_t index = 0;
  for (int i = 3; i >= 0; --i) index = (index << 8) | static_cast<unsigned char>(input[i]);
  return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  g_allocated = 0;
  g_counting = true;
  const PeerSerialization::Decoded decoded = kCodec.Deserialize(input);
  g_counting = false;
  FUZZ_EXPECT(g_allocated <= 5 * size + 1024);

  if (decoded.index() == 0) {
    const auto& error = std::get<0>(decoded);
    if (error.type == SerializationErrorType::UnknownIndex) {
      FUZZ_EXPECT(size >= 4 && error.index && *error.index == IndexOf(input) && *error.index >= PeerSerialization::kCount);
    } else {
      FUZZ_EXPECT(error.type == SerializationErrorType::DecodeFailed && !error.index);
      FUZZ_EXPECT(size < 4 || IndexOf(input) < PeerSerialization::kCount);
    }
    return 0;
  }

  const std::string again = Encode(decoded);
  FUZZ_EXPECT(again.size() >= 4 && again.size() <= size);
  FUZZ_EXPECT(decoded.index() == IndexOf(input) + 1);
  for (std::size_t i = 0; i < again.size(); ++i) {
    FUZZ_EXPECT(again[i] == input[i] || (again[i] == 1 && input[i] != 0));
  }
  const PeerSerialization::Decoded twice = kCodec.Deserialize(again);
  FUZZ_EXPECT(twice.index() == decoded.index() && Encode(twice) == again);
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  M::Streaming::StreamInfoUpdated info;
  info.mName = "DP-1";
  info.mX = -1920;
  info.mWidth = 1920;
  info.mHeight = 1080;
  info.mScale = 2;
  M::Clipboard::ChunksInfo chunks;
  chunks.mMimeType = "image/png";
  chunks.mChunkCount = 3;
  chunks.mIsLast = true;
  M::FileCopy::FilesList list;
  list.mFiles = {{1, "a.txt", 12, 0644}, {2, "dir/b", 0, 0755}};
  list.mTotalSize = 12;
  list.mSessionId = 99;
  M::FileCopy::FileDataChunk chunk;
  chunk.mFileNumber = 1;
  chunk.mData = {1, 2, 3, 4};
  chunk.mEof = true;
  M::FileCopy::FileCopyMessage code;
  code.mCode = vuri::farhand::files::Message::FILES_OFFERED;
  M::Mouse::State mouse;
  mouse.x = 100;
  mouse.y = 200;
  mouse.pressed = true;
  mouse.button = vuri::farhand::MouseButton::Left;
  M::Mouse::Cursor cursor;
  cursor.mHotspot = {3, 4};
  cursor.mSize = {2, 2};
  cursor.mTexture.assign(16, 0xff);
  M::Keyboard::State key;
  key.key = 4;
  key.pressed = true;
  M::FileCopy::FileSendingSession session;
  session.mSessionId = 7;
  session.mTarget = vuri::farhand::files::TargetFileDirectory::DOWNLOAD;

  std::vector<std::string> seeds = {
      kCodec.Serialize(M::Streaming::SelectActiveDisplay{1}),
      kCodec.Serialize(M::Streaming::ClientDisplayConfigurationChanged{2, 0}),
      kCodec.Serialize(info),
      kCodec.Serialize(M::Streaming::PacketGenerated{{0, 0, 0, 1, 0x65, 0x88}}),
      kCodec.Serialize(M::Clipboard::ProvideClipboard{{"text/plain", "image/png", ""}}),
      kCodec.Serialize(M::Clipboard::RequestData{"text/plain"}),
      kCodec.Serialize(chunks),
      kCodec.Serialize(M::Clipboard::SendChunk{{0x78, 0x9c, 0x03, 0x00}}),
      kCodec.Serialize(list),
      kCodec.Serialize(chunk),
      kCodec.Serialize(M::FileCopy::FileDataChunkAck{7}),
      kCodec.Serialize(code),
      kCodec.Serialize(M::Streaming::RtpKeyframeRequest{}),
      kCodec.Serialize(mouse),
      kCodec.Serialize(cursor),
      kCodec.Serialize(key),
      kCodec.Serialize(M::Misc::RequestDownloadLogs{3}),
      kCodec.Serialize(session),
      std::string("\x12\x00\x00\x00", 4),
      std::string(),
  };
  seeds.push_back(seeds[5] + std::string(1, '\0'));
  return seeds;
}

std::vector<std::string> Tokens() {
  return {
      std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8),  // the largest count
      std::string("\x00\x00\x00\x00\x01\x00\x00\x00", 8),  // 2^32
      std::string("\xff\xff\xff\x0f\x00\x00\x00\x00", 8),
      std::string("\x08\x00\x00\x00", 4),  // FilesList
      std::string("\x04\x00\x00\x00", 4),  // ProvideClipboard
      std::string("\x11\x00\x00\x00", 4),
      std::string("\x12\x00\x00\x00", 4),
      std::string("\x02", 1),
  };
}

}  // namespace fuzz
