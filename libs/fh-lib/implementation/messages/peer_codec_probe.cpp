// Serves the independent check of the peer records (peer_codec_check.py).
// Reads one record per line from stdin as hexadecimal (an empty line is an
// empty payload) and answers each with one line:
//   error <type> <index|null>
//   ok <hex of the record encoded again> <index> <field>=<value>...
// The fields are printed by their names, one by one from the decoded
// message, so a field read into the wrong member shows even when writing
// makes the same mistake. Numbers print in decimal, bool as 0 or 1, strings
// and byte vectors as hexadecimal ("-" when empty), lists as [a,b] and
// nested records as {name=value;...}.

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "libs/fh-lib/implementation/messages/peer_serialization.h"

using namespace vuri::farhand;
namespace M = vuri::farhand::Messages;

namespace {

std::string Hex(const void* data, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* p = static_cast<const unsigned char*>(data);
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[p[i] >> 4]);
    out.push_back(kDigits[p[i] & 15]);
  }
  return out;
}

bool Unhex(const std::string& text, std::string& out) {
  if (text.size() % 2 != 0) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  out.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]);
    const int lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

std::string V(std::uint64_t v) { return std::to_string(v); }
std::string V(std::uint32_t v) { return std::to_string(v); }
std::string V(std::int32_t v) { return std::to_string(v); }
std::string V(std::uint16_t v) { return std::to_string(v); }
std::string V(std::int16_t v) { return std::to_string(v); }
std::string V(std::uint8_t v) { return std::to_string(v); }
std::string V(bool v) { return v ? "1" : "0"; }
std::string V(const std::string& s) { return s.empty() ? "-" : Hex(s.data(), s.size()); }
std::string V(const std::vector<std::uint8_t>& b) { return b.empty() ? "-" : Hex(b.data(), b.size()); }
std::string V(const std::vector<std::string>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + V(list[i]);
  return out + "]";
}
std::string V(const std::vector<files::FileInfo>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& f = list[i];
    out += (i ? "," : "");
    out += "{mNumber=" + V(f.mNum) + ";mPath=" + V(f.mPath) + ";mFileSize=" + V(f.mSize) +
           ";mPermissions=" + V(f.mPerms) + "}";
  }
  return out + "]";
}

// Field dump of each message, by member name.
struct Fields {
  std::string operator()(const M::Streaming::SelectActiveDisplay& m) const { return " mIndex=" + V(m.mIndex); }
  std::string operator()(const M::Streaming::ClientDisplayConfigurationChanged& m) const {
    return " mDisplayCount=" + V(m.mDisplayCount) + " mActiveIndex=" + V(m.mActiveIndex);
  }
  std::string operator()(const M::Streaming::StreamInfoUpdated& m) const {
    return " mIndex=" + V(m.mIndex) + " mName=" + V(m.mName) + " mSpare1=" + V(m.mSpare1) +
           " mSpare2=" + V(m.mSpare2) + " mX=" + V(m.mX) + " mY=" + V(m.mY) + " mWidth=" + V(m.mWidth) +
           " mHeight=" + V(m.mHeight) + " mScale=" + V(m.mScale);
  }
  std::string operator()(const M::Streaming::PacketGenerated& m) const { return " mData=" + V(m.mData); }
  std::string operator()(const M::Clipboard::ProvideClipboard& m) const { return " mMimeTypes=" + V(m.mMimeTypes); }
  std::string operator()(const M::Clipboard::RequestData& m) const { return " mMimeType=" + V(m.mMimeType); }
  std::string operator()(const M::Clipboard::ChunksInfo& m) const {
    return " mMimeType=" + V(m.mMimeType) + " mChunkCount=" + V(m.mChunkCount) + " mIsLast=" + V(m.mIsLast);
  }
  std::string operator()(const M::Clipboard::SendChunk& m) const { return " mData=" + V(m.mData); }
  std::string operator()(const M::FileCopy::FilesList& m) const {
    return " mFiles=" + V(m.mFiles) + " mTotalSize=" + V(m.mTotalSize) + " mSessionId=" + V(m.mSessionId);
  }
  std::string operator()(const M::FileCopy::FileDataChunk& m) const {
    return " mFileNumber=" + V(m.mFileNumber) + " mData=" + V(m.mData) + " mEof=" + V(m.mEof) +
           " mLastInBlock=" + V(m.mLastInBlock);
  }
  std::string operator()(const M::FileCopy::FileDataChunkAck& m) const { return " mFileNumber=" + V(m.mFileNumber); }
  std::string operator()(const M::FileCopy::FileCopyMessage& m) const {
    return " mCode=" + V(static_cast<std::uint8_t>(m.mCode));
  }
  std::string operator()(const M::Streaming::RtpKeyframeRequest&) const { return ""; }
  std::string operator()(const M::Mouse::State& m) const {
    return " x=" + V(m.x) + " y=" + V(m.y) + " pressed=" + V(m.pressed) +
           " button=" + V(static_cast<std::int32_t>(m.button)) + " wheelDelta=" + V(m.wheelDelta);
  }
  std::string operator()(const M::Mouse::Cursor& m) const {
    return " hotspotX=" + V(m.mHotspot.x) + " hotspotY=" + V(m.mHotspot.y) + " width=" + V(m.mSize.x) +
           " height=" + V(m.mSize.y) + " mTexture=" + V(m.mTexture);
  }
  std::string operator()(const M::Keyboard::State& m) const { return " key=" + V(m.key) + " pressed=" + V(m.pressed); }
  std::string operator()(const M::Misc::RequestDownloadLogs& m) const { return " mDays=" + V(m.mDays); }
  std::string operator()(const M::FileCopy::FileSendingSession& m) const {
    return " mSessionId=" + V(m.mSessionId) + " mTarget=" + V(static_cast<std::int32_t>(m.mTarget));
  }
};

struct Answer {
  const PeerSerialization& codec;
  std::string operator()(const SerializationError& e) const {
    return "error " + std::to_string(static_cast<int>(e.type)) + " " +
           (e.index ? std::to_string(*e.index) : std::string("null"));
  }
  template <class Message>
  std::string operator()(const Message& m) const {
    const std::string again = codec.Serialize(m);
    return "ok " + (again.empty() ? std::string("-") : Hex(again.data(), again.size())) + " " +
           std::to_string(PeerSerialization::IndexOf<Message>()) + Fields{}(m);
  }
};

}  // namespace

int main() {
  PeerSerialization codec;
  std::string line;
  std::string bytes;
  while (std::getline(std::cin, line)) {
    if (!Unhex(line, bytes)) {
      std::cout << "bad input\n";
      continue;
    }
    std::cout << std::visit(Answer{codec}, codec.Deserialize(bytes)) << "\n";
  }
  return 0;
}
