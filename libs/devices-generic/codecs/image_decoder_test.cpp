#include "libs/devices-generic/codecs/image_decoder.h"

#include <gtest/gtest.h>

#include "libs/devices-generic/codecs/jpeg_codec.h"
#include "libs/devices-generic/codecs/picture_test_files.h"
#include "libs/devices-generic/fake_log_capture.h"

namespace vuri {
namespace farhand {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::EncodeBlackJpeg;
using testing::MakeBlackBitPng;
using testing::MakeJpegDeclaring;
using testing::MakePng;
using testing::MakePngDeclaring;
using testing::MakeRgbPng;

const Bytes kPngSignature = testing::PngSignature();

class ImageDecoderTest : public ::testing::Test {
 protected:
  ImageDecoder decoder_;
  devices::generic::testing::LogCapture log_;
};

TEST_F(ImageDecoderTest, RecognisesTypes) {
  Bytes late_png = {0xFF, 0xD8, 1, 2};
  late_png.insert(late_png.end(), kPngSignature.begin(), kPngSignature.end());
  const struct {
    const char* name;
    Bytes bytes;
    ImageDecoder::ImageType type;
  } cases[] = {
      {"png", kPngSignature, ImageDecoder::ImageType::PNG},
      {"jpeg start", {0xFF, 0xD8, 0xFF}, ImageDecoder::ImageType::JPEG},
      {"png after jpeg start", late_png, ImageDecoder::ImageType::PNG},
      {"empty", {}, ImageDecoder::ImageType::JPEG},
      {"one byte", {0xFF}, ImageDecoder::ImageType::UNKNOWN},
      {"gif", {'G', 'I', 'F', '8', '9', 'a'}, ImageDecoder::ImageType::UNKNOWN},
      {"cut signature", Bytes(kPngSignature.begin(), kPngSignature.end() - 1), ImageDecoder::ImageType::UNKNOWN},
  };
  for (const auto& c : cases) EXPECT_EQ(c.type, decoder_.GetImageType(c.bytes)) << c.name;
}

TEST_F(ImageDecoderTest, UnknownBytesGiveNothingSilently) {
  EXPECT_FALSE(decoder_.Decode(Bytes{'G', 'I', 'F'}));
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ImageDecoderTest, EmptyBufferIsAFailedJpeg) {
  EXPECT_FALSE(decoder_.Decode(Bytes()));
  // The decoder's own lines: its construction, the library's error, then
  // the warning, then its destruction.
  const auto lines = log_.Texts();
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(L"DEBUG   <JpegDecoder::JpegDecoder> CONSTRUCTOR", lines[0]);
  EXPECT_EQ(0u, lines[1].find(L"ERROR   <JpegDecoder::decode> "));
  EXPECT_EQ(L"WARNING <ImageDecoder::DecodeJPG> Unable to decode JPEG image!", lines[2]);
  EXPECT_EQ(L"DEBUG   <JpegDecoder::~JpegDecoder> DESTRUCTOR", lines[3]);
}

TEST_F(ImageDecoderTest, FlipKeepsTheMiddleRow) {
  ImageInfo info;
  info.mWidth = 1;
  info.mHeight = 3;
  info.mData = {1, 1, 1, 2, 2, 2, 3, 3, 3};
  decoder_.FlipVertically(info, 3);
  EXPECT_EQ((Bytes{3, 3, 3, 2, 2, 2, 1, 1, 1}), info.mData);
  info.mHeight = 1;
  info.mData = {1, 2, 3};
  decoder_.FlipVertically(info, 3);
  EXPECT_EQ((Bytes{1, 2, 3}), info.mData);
}

TEST_F(ImageDecoderTest, OtherPixelSizesGiveAnEmptyPicture) {
  BYTE pixels[4] = {1, 2, 3, 4};
  PngImage image{pixels, 2, 1, 16, 2};
  const ImageInfo info = decoder_.MakeImageInfo(image, 2);
  EXPECT_EQ(0, info.mWidth);
  EXPECT_EQ(0, info.mHeight);
  EXPECT_TRUE(info.mData.empty());
}

TEST_F(ImageDecoderTest, PngRowsComeTopDown) {
  // Two rows of different colour, joined from two single-row files would
  // not be a PNG: build one of 1 x 2 by hand instead.
  Bytes png = MakePng(1, 2, 8, 2, {0, 255, 0, 0, 0, 0, 0, 255});

  const auto info = decoder_.Decode(std::move(png));
  ASSERT_TRUE(info);
  EXPECT_EQ(TextureFormat::RGB, info->mFormat);
  EXPECT_EQ((Bytes{255, 0, 0, 0, 0, 255}), info->mData);
}

// Sizes that the 16-bit fields cannot hold are refused, not cut.
TEST_F(ImageDecoderTest, PicturesWiderThanSixteenBitsAreRefused) {
  const auto info = decoder_.Decode(MakeRgbPng(70000, 1, 9, 8, 7));
  EXPECT_FALSE(info);
  EXPECT_EQ(L"WARNING <ImageDecoder::DecodePNG> Unable to decode PNG image!", log_.Texts().back());
  const auto widest = decoder_.Decode(MakeRgbPng(65535, 1, 9, 8, 7));
  ASSERT_TRUE(widest);
  EXPECT_EQ(65535, widest->mWidth);
  EXPECT_EQ(65535u * 3, widest->mData.size());
}

TEST_F(ImageDecoderTest, PngConverterRefusesShortAndDamagedInput) {
  PngConverter converter(nullptr, "PngConverter");
  const Bytes png = MakeRgbPng(4, 4, 1, 2, 3);
  EXPECT_EQ(nullptr, converter.convert(png.data(), 7).pixels);
  EXPECT_EQ(nullptr, converter.convert(png.data(), static_cast<std::int32_t>(png.size()) - 20).pixels);
  Bytes damaged = png;
  damaged[20] ^= 0x40;  // inside IHDR: its checksum no longer matches
  EXPECT_EQ(nullptr, converter.convert(damaged.data(), static_cast<std::int32_t>(damaged.size())).pixels);
  const PngImage image = converter.convert(png.data(), static_cast<std::int32_t>(png.size()));
  ASSERT_NE(nullptr, image.pixels);
  EXPECT_EQ(24, image.bitsPerPixel);
  EXPECT_EQ(2, image.colourType);
  delete[] image.pixels;
}

TEST_F(ImageDecoderTest, JpegEncodeThenDecode) {
  JpegEncoder encoder(nullptr, "JpegEncoder");
  JpegDecoder decoder(nullptr, "JpegDecoder");
  Bytes pixels(8 * 8 * 3);
  for (std::size_t i = 0; i < pixels.size(); i += 3) pixels[i] = 200;  // red
  for (const int quality : {1, 100}) {
    bool ok = false;
    const Bytes jpeg = encoder.encode(pixels, 8, 8, quality, ok);
    ASSERT_TRUE(ok) << quality;
    DecodeFrame frame;
    frame.data = jpeg;
    const Bytes decoded = decoder.decode(frame, ok);
    ASSERT_TRUE(ok) << quality;
    EXPECT_EQ(8, frame.width);
    EXPECT_EQ(8, frame.height);
    ASSERT_EQ(pixels.size(), decoded.size());
    // Blue, green, red: the red channel comes last.
    EXPECT_NEAR(200, decoded[2], 8) << quality;
    EXPECT_NEAR(0, decoded[0], 8) << quality;
  }
  const auto info = decoder_.Decode(encoder.encode(pixels, 8, 8, 90, *std::make_unique<bool>().get()));
  ASSERT_TRUE(info);
  EXPECT_EQ(TextureFormat::BGR, info->mFormat);
}

TEST_F(ImageDecoderTest, JpegFailuresGiveTheFailureValue) {
  JpegDecoder decoder(nullptr, "JpegDecoder");
  JpegEncoder encoder(nullptr, "JpegEncoder");
  log_.Clear();
  DecodeFrame frame;
  frame.width = 5;
  frame.height = 6;
  bool ok = true;
  EXPECT_EQ(Bytes{0}, decoder.decode(frame, ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ(5, frame.width);
  EXPECT_EQ(6, frame.height);
  ASSERT_EQ(1u, log_.Lines().size());
  EXPECT_EQ(0u, log_.Texts()[0].find(L"ERROR   <JpegDecoder::decode> "));

  Bytes none;
  ok = true;
  EXPECT_EQ(Bytes{0}, encoder.encode(none, 0, 0, 80, ok));
  EXPECT_FALSE(ok);
  Bytes short_buffer(10);
  ok = true;
  EXPECT_EQ(Bytes{0}, encoder.encode(short_buffer, 8, 8, 80, ok));
  EXPECT_FALSE(ok);
}

// `jpeg` with the bytes FF 00 put after its start of image.
Bytes JpegAfterStuffing(const Bytes& jpeg) {
  Bytes out = {0xFF, 0xD8, 0xFF, 0x00};
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST_F(ImageDecoderTest, PicturesOverThePixelLimitAreRefusedFromTheirHeader) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool jpeg;
  } cases[] = {
      {"JPEG of 4097 x 4097, complete", EncodeBlackJpeg(4097, 4097), true},
      {"JPEG declaring 8000 x 8000 in a few hundred bytes", MakeJpegDeclaring(8000, 8000), true},
      {"JPEG declaring 65500 x 65500, the largest JPEG", MakeJpegDeclaring(65500, 65500), true},
      {"JPEG declaring 65500 x 257", MakeJpegDeclaring(65500, 257), true},
      // The library reads this header with a warning (the stuffing bytes FF 00
      // before its first marker) and gives the size all the same.
      {"JPEG declaring 8000 x 8000 after stuffing bytes", JpegAfterStuffing(MakeJpegDeclaring(8000, 8000)), true},
      {"PNG of 4097 x 4097, complete", MakeBlackBitPng(4097, 4097), false},
      {"PNG declaring 20000 x 20000 in about a hundred bytes", MakePngDeclaring(20000, 20000), false},
      {"PNG declaring 65535 x 257 in about a hundred bytes", MakePngDeclaring(65535, 257), false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.bytes.size(), 300u * 1024);
    log_.Clear();
    EXPECT_FALSE(decoder_.Decode(Bytes(c.bytes)));
    if (c.jpeg) {
      // The refusal names the declared size; the library never ran.
      JpegDecoder jpeg(nullptr, "JpegDecoder");
      DecodeFrame frame;
      frame.data = c.bytes;
      bool ok = true;
      log_.Clear();
      EXPECT_EQ(Bytes{0}, jpeg.decode(frame, ok));
      EXPECT_FALSE(ok);
      ASSERT_EQ(1u, log_.Texts().size());
      EXPECT_NE(std::wstring::npos, log_.Texts()[0].find(L"pixels is larger than the limit of 16777216 pixels"))
          << log_.Texts()[0];
    } else {
      PngConverter converter(nullptr, "PngConverter");
      EXPECT_EQ(nullptr, converter.convert(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size())).pixels);
    }
  }
  // Just within the limit, a picture still decodes.
  const auto wide = decoder_.Decode(MakeBlackBitPng(65535, 256));
  ASSERT_TRUE(wide);
  EXPECT_EQ(256, wide->mHeight);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
