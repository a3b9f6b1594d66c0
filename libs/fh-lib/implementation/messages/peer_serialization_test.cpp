#include "libs/fh-lib/implementation/messages/peer_serialization.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vuri {
namespace farhand {
namespace {

std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

std::string Hex(const std::string& s) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

const PeerSerialization kCodec;

TEST(PeerSerializationTest, WorkedExamples) {
  Messages::Streaming::SelectActiveDisplay select;
  select.mIndex = 1;
  Messages::Clipboard::RequestData request;
  request.mMimeType = "text/plain";
  Messages::Keyboard::State key;
  key.key = 4;
  key.pressed = true;
  Messages::Mouse::State mouse;
  mouse.x = 100;
  mouse.y = 200;
  mouse.pressed = true;
  mouse.button = MouseButton::Left;
  Messages::FileCopy::FileDataChunkAck ack;
  ack.mFileNumber = 7;

  EXPECT_EQ(Hex(kCodec.Serialize(select)), "00 00 00 00 01 00 00 00");
  EXPECT_EQ(Hex(kCodec.Serialize(Messages::Streaming::RtpKeyframeRequest{})), "0c 00 00 00");
  EXPECT_EQ(Hex(kCodec.Serialize(request)), "05 00 00 00 0a 00 00 00 00 00 00 00 74 65 78 74 2f 70 6c 61 69 6e");
  EXPECT_EQ(Hex(kCodec.Serialize(key)), "0f 00 00 00 04 01");
  EXPECT_EQ(Hex(kCodec.Serialize(mouse)), "0d 00 00 00 64 00 00 00 c8 00 00 00 01 01 00 00 00 00 00");
  EXPECT_EQ(Hex(kCodec.Serialize(ack)), "0a 00 00 00 07 00 00 00 00 00 00 00");
}

TEST(PeerSerializationTest, CursorTravelsAsHotspotSizeImage) {
  Messages::Mouse::Cursor cursor;
  cursor.mTexture = {9};
  cursor.mSize = {2, 3};
  cursor.mHotspot = {4, 5};
  EXPECT_EQ(Hex(kCodec.Serialize(cursor)),
            "0e 00 00 00 04 00 00 00 05 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 00 00 00 00 09");
  const auto decoded = kCodec.Deserialize(kCodec.Serialize(cursor));
  ASSERT_EQ(decoded.index(), 15u);
  EXPECT_EQ(static_cast<const CursorDescription&>(std::get<15>(decoded)), cursor);
}

TEST(PeerSerializationTest, FilesListRoundTrips) {
  Messages::FileCopy::FilesList list;
  list.mFiles = {{0, "a/b.txt", 12, 0644}, {1, "Папка/с.bin", 0, 0755}};
  list.mTotalSize = 12;
  list.mSessionId = 3;
  std::string record = kCodec.Serialize(list);
  record.append("trailing bytes");
  const auto decoded = kCodec.Deserialize(record);
  ASSERT_EQ(decoded.index(), 9u);
  EXPECT_EQ(std::get<9>(decoded).mFiles, list.mFiles);
  EXPECT_EQ(std::get<9>(decoded).mTotalSize, 12u);
  EXPECT_EQ(std::get<9>(decoded).mSessionId, 3u);
}

TEST(PeerSerializationTest, FailuresAndLenientReads) {
  struct Row {
    const char* name;
    std::string bytes;
    std::size_t alternative;  // 0: error
    SerializationErrorType type;
    std::optional<unsigned long> index;
  };
  const auto kFailed = SerializationErrorType::DecodeFailed;
  const auto kUnknown = SerializationErrorType::UnknownIndex;
  const std::vector<Row> rows = {
      {"empty", "", 0, kFailed, std::nullopt},
      {"three bytes", Bytes({0, 0, 0}), 0, kFailed, std::nullopt},
      {"provide without count", Bytes({4, 0, 0, 0}), 0, kFailed, std::nullopt},
      {"provide with no types", Bytes({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 5, kFailed, std::nullopt},
      {"key frame alone", Bytes({12, 0, 0, 0}), 13, kFailed, std::nullopt},
      {"key frame with the sender's zero", Bytes({12, 0, 0, 0, 0}), 13, kFailed, std::nullopt},
      {"index 18", Bytes({18, 0, 0, 0}), 0, kUnknown, 18ul},
      {"index ffffffff", Bytes({255, 255, 255, 255}), 0, kUnknown, 4294967295ul},
      {"string count beyond the bytes", Bytes({5, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0}) + "text/plain", 0, kFailed,
       std::nullopt},
      {"huge string count", Bytes({5, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255}), 0, kFailed, std::nullopt},
      {"huge file count", Bytes({8, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 0}) + std::string(64, 'x'), 0, kFailed,
       std::nullopt},
      {"string list count beyond the bytes", Bytes({4, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}) + std::string(8, '\0'), 0,
       kFailed, std::nullopt},
      {"bool byte 2 reads true", Bytes({15, 0, 0, 0, 4, 2}), 16, kFailed, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto decoded = kCodec.Deserialize(row.bytes);
    ASSERT_EQ(decoded.index(), row.alternative);
    if (row.alternative == 0) {
      EXPECT_EQ(std::get<0>(decoded).type, row.type);
      EXPECT_EQ(std::get<0>(decoded).index, row.index);
    }
  }
  EXPECT_TRUE(std::get<16>(kCodec.Deserialize(Bytes({15, 0, 0, 0, 4, 2}))).pressed);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
