#include "libs/devices-generic/codecs/zlib_codec.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include "libs/devices-generic/fake_log_capture.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Deflate(const Bytes& data) {
  uLongf size = compressBound(data.size());
  Bytes out(size);
  compress2(out.data(), &size, data.data(), data.size(), 6);
  out.resize(size);
  return out;
}

class ZlibCodecTest : public ::testing::Test {
 protected:
  vuri::devices::generic::testing::LogCapture log_;
  ZlibDecoder decoder_{nullptr, "ZlibDecoder"};
  ZlibEncoder encoder_{nullptr, "ZlibEncoder"};
};

TEST_F(ZlibCodecTest, DecodeSizesFromThePicture) {
  const struct {
    const char* name;
    Bytes inflated;
    int width, height, bits, decodedSize;
    bool ok;
    Bytes expected;
  } cases[] = {
      {"exact", Bytes{1, 2, 3, 4, 5, 6, 7, 8}, 4, 2, 8, 0, true, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
      {"short stream is zero-filled", Bytes{1, 2, 3, 4, 5}, 4, 2, 8, 0, true, Bytes{1, 2, 3, 4, 5, 0, 0, 0}},
      {"negative width", Bytes{9, 9, 9, 9, 9, 9}, -3, 1, 16, 0, true, Bytes{9, 9, 9, 9, 9, 9}},
      {"declared size wins", Bytes{7, 7}, 100, 100, 24, 2, true, Bytes{7, 7}},
      {"stream larger than the picture", Bytes(9, 1), 4, 2, 8, 0, false, Bytes{0}},
  };
  for (const auto& c : cases) {
    log_.Clear();
    DecodeFrame frame;
    frame.data = Deflate(c.inflated);
    frame.width = c.width;
    frame.height = c.height;
    frame.bitsPerPixel = c.bits;
    frame.decodedSize = c.decodedSize;
    bool ok = !c.ok;
    EXPECT_EQ(c.expected, decoder_.decode(frame, ok)) << c.name;
    EXPECT_EQ(c.ok, ok) << c.name;
    // A too small picture (buffer error) writes no line.
    EXPECT_TRUE(log_.Lines().empty()) << c.name;
  }
}

TEST_F(ZlibCodecTest, DecodeRefusesBadStreamsAndImpossibleSizes) {
  log_.Clear();
  DecodeFrame frame;
  frame.data = {1, 2, 3, 4};
  frame.width = 2;
  frame.height = 2;
  frame.bitsPerPixel = 8;
  bool ok = true;
  EXPECT_EQ(Bytes{0}, decoder_.decode(frame, ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ(std::vector<std::wstring>{L"ERROR   <ZlibDecoder::ZlibError> ZLIB: invalid or incomplete deflate data"},
            log_.Texts());

  // A header promising a huge picture from a few bytes allocates nothing.
  log_.Clear();
  frame.data = Deflate(Bytes{1});
  frame.width = 0x7fffffff;
  frame.height = 0x7fffffff;
  frame.bitsPerPixel = 24;
  ok = true;
  EXPECT_EQ(Bytes{0}, decoder_.decode(frame, ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ(1u, log_.Lines().size());
}

TEST_F(ZlibCodecTest, EncodeLevelsFromQuality) {
  Bytes pixels(5000);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i % 7);
  for (const int quality : {0, 5, 50, 100, 105, -15}) {
    bool ok = false;
    const Bytes packed = encoder_.encode(pixels, 0, 0, quality, ok);
    ASSERT_TRUE(ok) << quality;
    Bytes back(pixels.size());
    uLongf size = back.size();
    ASSERT_EQ(Z_OK, uncompress(back.data(), &size, packed.data(), packed.size())) << quality;
    EXPECT_EQ(pixels, back) << quality;
    // The header's level bits: 0 for stored data, 3 for level 9.
    const int level_bits = packed[1] >> 6;
    if (quality < 10 && quality >= 0) {
      EXPECT_EQ(0, level_bits) << quality;
    }
    if (quality >= 100) {
      EXPECT_EQ(3, level_bits) << quality;
    }
  }
  Bytes empty;
  bool ok = false;
  EXPECT_FALSE(encoder_.encode(empty, 0, 0, 50, ok).empty());
  EXPECT_TRUE(ok);
}

TEST_F(ZlibCodecTest, EncodeRefusesALevelAboveNine) {
  Bytes pixels(10, 1);
  log_.Clear();
  bool ok = true;
  EXPECT_EQ(Bytes{0}, encoder_.encode(pixels, 1, 1, 120, ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ((std::vector<std::wstring>{L"ERROR   <ZlibEncoder::encode> Tried to compress data: original size is 10, "
                                       L"extended is 23 and compressed is 0",
                                       L"ERROR   <ZlibEncoder::zlibError> ZLIB: invalid compression level"}),
            log_.Texts());
}

TEST_F(ZlibCodecTest, ErrorLinesOfBothCodecs) {
  log_.Clear();
  decoder_.ZlibError(Z_BUF_ERROR);
  decoder_.ZlibError(3);
  encoder_.zlibError(Z_BUF_ERROR);
  encoder_.zlibError(3);
  encoder_.zlibError(Z_MEM_ERROR);
  EXPECT_EQ((std::vector<std::wstring>{L"DEBUG   <ZlibEncoder::zlibError> ZLIB: lacks memory by buffer",
                                       L"ERROR   <ZlibEncoder::zlibError> ZLIB: error: 3",
                                       L"ERROR   <ZlibEncoder::zlibError> ZLIB: out of memory"}),
            log_.Texts());
}

TEST_F(ZlibCodecTest, TextFormChecksHeadersOnly) {
  log_.Clear();
  EXPECT_EQ("", decoder_.decode(std::string(37, '\0'), ""));
  std::string header(40, '\0');
  header[34] = 11;
  EXPECT_EQ("", decoder_.decode(header, ""));
  EXPECT_EQ((std::vector<std::wstring>{
                L"WARNING <ZlibDecoder::decode> Wrong gzip file settings - not enough for headers",
                L"WARNING <ZlibDecoder::decode> Wrong gzip file settings - not enough for compressed data: 41 for  "
                L"40"}),
            log_.Texts());
}

TEST(FieldReadersTest, ByteOrdersAndWidths) {
  const BYTE bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  const struct {
    const char* name;
    std::uint32_t (*read)(const BYTE*&, int);
    int n;
    std::uint32_t value;
    int advance;
  } cases[] = {
      {"big16 of 2", [](const BYTE*& c, int n) -> std::uint32_t { return readBigEndian16(c, n); }, 2, 0x0102, 2},
      {"big16 of 3 keeps the last two", [](const BYTE*& c, int n) -> std::uint32_t { return readBigEndian16(c, n); },
       3, 0x0203, 3},
      {"big32 of 6", readBigEndian32, 6, 0x03040506, 6},
      {"little16 of 3 keeps the first two",
       [](const BYTE*& c, int n) -> std::uint32_t { return readLittleEndian16(c, n); }, 3, 0x0201, 3},
      {"little32 of 4", readLittleEndian32, 4, 0x04030201, 4},
      {"n of 1", readLittleEndian32, 1, 0, 0},
      {"n of 9", readBigEndian32, 9, 0, 0},
  };
  for (const auto& c : cases) {
    const BYTE* cursor = bytes;
    EXPECT_EQ(c.value, c.read(cursor, c.n)) << c.name;
    EXPECT_EQ(c.advance, cursor - bytes) << c.name;
  }
}

}  // namespace
