#include "libs/devices-generic/codecs/codec_image_region.h"

#include <gtest/gtest.h>

#include "libs/devices-generic/fake_log_capture.h"

namespace {

using Bytes = std::vector<BYTE>;

std::uint32_t Field32(const Bytes& packet, std::size_t at) {
  return packet[at] | packet[at + 1] << 8 | packet[at + 2] << 16 | static_cast<std::uint32_t>(packet[at + 3]) << 24;
}

// Three-byte pixels of |colours| distinct colours, in a repeating order.
Bytes Region24(int width, int height, int colours) {
  Bytes out;
  for (int i = 0; i < width * height; ++i) {
    const int c = i % colours;
    out.insert(out.end(), {static_cast<BYTE>(c * 7), static_cast<BYTE>(c / 3), static_cast<BYTE>(255 - c)});
  }
  return out;
}

class CodecImageRegionTest : public ::testing::Test {
 protected:
  vuri::devices::generic::testing::LogCapture log_;
  CodecImageRegion codec_{nullptr, "CodecImageRegion"};
  ByteStreamPreprocessor pre_{nullptr, "ByteStreamPreprocessor"};
};

TEST_F(CodecImageRegionTest, PalettePacketRoundTrip) {
  const Bytes pixels = Region24(4, 2, 3);
  const Bytes packet = codec_.encodeImage(pixels, 4, 2, 80, 24);
  ASSERT_GT(packet.size(), 48u);
  EXPECT_EQ(8u, packet[20]);                      // bits per pixel
  EXPECT_EQ(1u, Field32(packet, 24));             // zlib
  EXPECT_EQ(3u, Field32(packet, 32));             // palette count
  EXPECT_EQ(static_cast<std::uint32_t>(-2), Field32(packet, 16));
  EXPECT_EQ(8u, Field32(packet, 8));              // image size
  EXPECT_EQ(48u, Field32(packet, 4));             // data offset
  EXPECT_EQ(0x78, packet[48]);
  const DecodedImage image = codec_.decodeImage(packet);
  EXPECT_EQ(4, image.width);
  EXPECT_EQ(2, image.height);
  EXPECT_EQ(pixels, image.pixels);
}

TEST_F(CodecImageRegionTest, CodecChoiceByColourCount) {
  const struct {
    int colours;
    std::uint32_t codec;
  } cases[] = {{1, 1}, {255, 1}, {256, 4}, {300, 4}};
  for (const auto& c : cases) {
    const Bytes packet = codec_.encodeImage(Region24(20, 20, c.colours), 20, 20, 80, 24);
    ASSERT_FALSE(packet.empty()) << c.colours;
    EXPECT_EQ(c.codec, Field32(packet, 24)) << c.colours;
    const DecodedImage image = codec_.decodeImage(packet);
    EXPECT_EQ(20u * 20 * 3, image.pixels.size()) << c.colours;
  }
}

TEST_F(CodecImageRegionTest, ImageSizeFieldWrapsAtSixteenBits) {
  EXPECT_EQ(40000u, Field32(codec_.encodeImage(Region24(200, 200, 2), 200, 200, 80, 24), 8));
  EXPECT_EQ(120000u % 65536, Field32(codec_.encodeImage(Region24(200, 200, 400), 200, 200, 80, 24), 8));
}

// 5-5-5 pixels of 400 colours (high field = row, middle field = column)
// go through JPEG as three-byte pixels and come back in the decoder's
// order: bytes 0, 1, 2 approximate the low, middle and high fields.
TEST_F(CodecImageRegionTest, SixteenBitJpegRegion) {
  Bytes pixels;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const int v = y << 10 | x << 5;
      pixels.insert(pixels.end(), {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)});
    }
  }
  const Bytes packet = codec_.encodeImage(pixels, 20, 20, 90, 16);
  ASSERT_FALSE(packet.empty());
  EXPECT_EQ(4u, Field32(packet, 24));
  const DecodedImage image = codec_.decodeImage(packet);
  ASSERT_EQ(20u * 20 * 3, image.pixels.size());
  for (int y = 0; y < 20; y += 6) {
    for (int x = 0; x < 20; x += 6) {
      const BYTE* p = &image.pixels[(y * 20 + x) * 3];
      EXPECT_NEAR(0, p[0], 16) << x << "," << y;
      EXPECT_NEAR(x * 8, p[1], 16) << x << "," << y;
      EXPECT_NEAR(y * 8, p[2], 16) << x << "," << y;
    }
  }
}

TEST_F(CodecImageRegionTest, ShortAndEmptyPackets) {
  log_.Clear();
  EXPECT_EQ(0, codec_.readPackImageToVector(Bytes()).width);
  EXPECT_TRUE(log_.Lines().empty());
  const DecodeFrame frame = codec_.readPackImageToVector(Bytes(20, 1));
  EXPECT_EQ(0, frame.width);
  EXPECT_EQ(0, frame.bitsPerPixel);
  ASSERT_EQ(1u, log_.Lines().size());
  EXPECT_EQ(0u, log_.Texts()[0].find(
                    L"ERROR   <CodecImageRegion::readPackImageToVector> readPackImageToVector() create exception: "));
}

// A header that promises more than the packet holds is refused, not read or
// allocated at its word.
TEST_F(CodecImageRegionTest, HostileHeadersAreRefused) {
  Bytes packet = codec_.encodeImage(Region24(4, 2, 3), 4, 2, 80, 24);
  Bytes huge_palette = packet;
  huge_palette[32] = 0xFF;
  huge_palette[33] = 0xFF;
  huge_palette[34] = 0xFF;
  huge_palette[35] = 0x7F;
  EXPECT_TRUE(codec_.decodeImage(huge_palette).pixels.empty());

  const Bytes raw = codec_.writePackImage(Bytes(12, 5), {}, 2, 2, 24, 0, 80);
  EXPECT_EQ(12u, codec_.decodeImage(raw).pixels.size());
  Bytes wide_raw = raw;
  wide_raw[12] = 0x00;
  wide_raw[13] = 0x40;  // width 16384 from 12 bytes of pixels
  EXPECT_TRUE(codec_.decodeImage(wide_raw).pixels.empty());
  EXPECT_TRUE(codec_.decodeImageToBmp(wide_raw).empty());
}

TEST_F(CodecImageRegionTest, BmpLayout) {
  const Bytes raw = codec_.writePackImage(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, 3, 1, 24, 0, 80);
  const Bytes bmp = codec_.decodeImageToBmp(raw);
  ASSERT_EQ(54u + 12, bmp.size());
  EXPECT_EQ('B', bmp[0]);
  EXPECT_EQ('M', bmp[1]);
  EXPECT_EQ(66u, Field32(bmp, 2));
  EXPECT_EQ(54u, Field32(bmp, 10));
  EXPECT_EQ(static_cast<std::uint32_t>(-1), Field32(bmp, 22));
  EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}), Bytes(bmp.begin() + 54, bmp.end()));
}

TEST_F(CodecImageRegionTest, SmoothingThresholdsDiffer) {
  const Bytes region = Region24(16, 16, 400);
  const Bytes packet = codec_.encodeImage(region, 16, 16, 55, 24);
  ASSERT_EQ(4u, Field32(packet, 24));
  DecodeFrame frame = codec_.readPackImageToVector(packet);
  JpegDecoder jpeg(nullptr, "JpegDecoder");
  bool ok = false;
  const Bytes plain = jpeg.decode(frame, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(plain, codec_.decodeImage(packet).pixels);
  const Bytes bmp = codec_.decodeImageToBmp(packet);
  ASSERT_EQ(54u + plain.size(), bmp.size());
  EXPECT_NE(plain, Bytes(bmp.begin() + 54, bmp.end()));
}

TEST_F(CodecImageRegionTest, PixelConversions) {
  const Bytes high31 = {0x00, 0x7C};  // high field 31
  EXPECT_EQ((Bytes{248, 0, 0}), pre_.convert16bitTo24bit(high31, 1, 1));
  EXPECT_EQ((Bytes{248, 0, 0, 0}), pre_.convert16bitTo32bit(high31, 1, 1));
  const Bytes pixel = {8, 16, 248};
  const Bytes packed = pre_.convert24bitTo16bit(pixel, 1, 1);
  const int v = packed[0] | packed[1] << 8;
  EXPECT_EQ(31, v >> 10 & 31);
  EXPECT_EQ(2, v >> 5 & 31);
  EXPECT_EQ(1, v & 31);
  EXPECT_EQ((Bytes{8, 16, 248, 0}), pre_.convert24bitTo32bit(pixel, 1, 1));
  // The picture is larger than the input: the rest stays zero.
  EXPECT_EQ((Bytes{8, 16, 248, 0, 0, 0, 0, 0}), pre_.convert24bitTo32bit(pixel, 2, 1));
  const std::vector<RGBPALETTE> palette = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  EXPECT_EQ((Bytes{4, 5, 6, 0, 1, 2, 3, 0, 0, 0, 0, 0}), pre_.convert8bitTo32bit(Bytes{1, 0, 2}, 3, 1, palette));
}

TEST_F(CodecImageRegionTest, PaletteIndexBeyondTheTable) {
  const std::vector<RGBPALETTE> palette = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  log_.Clear();
  EXPECT_EQ((Bytes{4, 5, 6, 0, 0, 0, 0, 0, 0}), pre_.convert8bitTo24bit(Bytes{1, 2, 0}, 3, 1, palette));
  ASSERT_EQ(1u, log_.Lines().size());
  EXPECT_EQ(0u, log_.Texts()[0].find(L"ERROR   <ByteStreamPreprocessor::convert8bitTo24bit> convert8bitTo24bit() "
                                     L"create exception: "));
}

TEST_F(CodecImageRegionTest, PaletteExtraction) {
  ImageAnalysis one;
  pre_.extractPalette(Region24(3, 2, 1), 256, 3, one);
  EXPECT_EQ(1u, one.palette.size());
  EXPECT_EQ(Bytes(6, 0), one.data);

  ImageAnalysis runs;
  const Bytes pixels = {1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 2, 2};
  pre_.extractPalette(pixels, 256, 3, runs);
  EXPECT_EQ((std::vector<std::uint32_t>{0x010101, 0x020202}), runs.palette);
  EXPECT_EQ((Bytes{0, 0, 1, 0, 1, 1}), runs.data);

  ImageAnalysis odd_size;
  pre_.extractPalette(Bytes{1, 2, 3, 4, 5, 6, 7, 8}, 256, 4, odd_size);
  EXPECT_EQ((std::vector<std::uint32_t>{0}), odd_size.palette);
}

TEST_F(CodecImageRegionTest, SmoothingLeavesSmallPicturesAlone) {
  const struct {
    const char* name;
    Bytes pixels;
    int width;
  } cases[] = {
      {"single row", Region24(5, 1, 5), 5},
      {"two rows of one pixel", Region24(1, 2, 2), 1},
  };
  for (const auto& c : cases) {
    Bytes pixels = c.pixels;
    pre_.smoothImage(pixels, c.width);
    EXPECT_EQ(c.pixels, pixels) << c.name;
  }
  Bytes three = {9, 200, 3, 80, 1, 77, 250, 0, 33, 4, 190, 60, 120, 7, 240, 15, 99, 1};
  const Bytes before = three;
  pre_.smoothImage(three, 2);
  EXPECT_NE(before, three);
  // The last row is never visited.
  EXPECT_EQ(Bytes(before.end() - 6, before.end()), Bytes(three.end() - 6, three.end()));
}

}  // namespace
