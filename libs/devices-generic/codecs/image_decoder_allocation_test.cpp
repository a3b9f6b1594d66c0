// Crafted picture files against a caller's side cap (the 1024 pixels of card
// pictures): the decoder that runs is the one for the format whose header
// was read, and no allocation is larger than the cap allows. This program
// replaces the global allocation functions to see the largest request, so
// it is a test program of its own.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>

#include <gtest/gtest.h>

#include "libs/devices-generic/codecs/image_decoder.h"
#include "libs/devices-generic/codecs/picture_test_files.h"
#include "libs/devices-generic/fake_log_capture.h"

namespace {

std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};

void* Allocate(std::size_t size) noexcept {
  if (g_watching.load(std::memory_order_relaxed)) {
    std::size_t largest = g_largest.load(std::memory_order_relaxed);
    while (size > largest && !g_largest.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
    }
  }
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vuri {
namespace farhand {
namespace {

using Bytes = testing::PictureBytes;
using Type = ImageDecoder::ImageType;

constexpr std::uint32_t kCardSide = 1024;
// RGBA at the cap: the most pixel memory that a picture within it needs.
constexpr std::size_t kMostPixelBytes = std::size_t{kCardSide} * kCardSide * 4;

// The largest single allocation while `run` runs.
template <class Run>
std::size_t LargestAllocation(Run run) {
  g_largest = 0;
  g_watching = true;
  run();
  g_watching = false;
  return g_largest;
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A JPEG start-of-frame segment (baseline, three components) of
// `width` x `height`.
Bytes StartOfFrame(std::uint16_t width, std::uint16_t height) {
  return {0xFF, 0xC0, 0x00, 0x11, 0x08, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
          static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 0x03, 0x01, 0x22, 0x00, 0x02,
          0x11, 0x01, 0x03, 0x11, 0x01};
}

// A JPEG to a header reader and a PNG of 4096 x 4096 to a PNG decoder that
// starts reading chunks after eight bytes: the start of image and an APP0
// segment whose data holds the PNG's IHDR chunk and the head of a private
// chunk; that chunk's data holds a start of frame of 100 x 100 and a comment
// with the PNG signature; the PNG's rows and end follow.
Bytes JpegHeaderWithPngInside() {
  Bytes png_header;
  testing::AppendHeaderChunk(png_header, 4096, 4096, 1, 0);
  Bytes hidden = StartOfFrame(100, 100);
  Append(hidden, {0xFF, 0xFE, 0x00, 0x0A});  // comment
  Append(hidden, testing::PngSignature());
  Append(hidden, {0xFF, 0xD9});  // end of image

  Bytes file = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 'J', 'F'};
  Append(file, png_header);
  Bytes private_chunk;
  testing::AppendChunk(private_chunk, "jpEg", hidden);
  // The chunk's length and type close the APP0 segment; its data and
  // checksum follow it.
  Append(file, Bytes(private_chunk.begin(), private_chunk.begin() + 8));
  const std::size_t app0_length = file.size() - 4;
  file[4] = static_cast<std::uint8_t>(app0_length >> 8);
  file[5] = static_cast<std::uint8_t>(app0_length);
  Append(file, Bytes(private_chunk.begin() + 8, private_chunk.end()));
  testing::AppendRowsAndEnd(file, Bytes(4096 * (1 + 512), 0));
  return file;
}

// A PNG of 100 x 100 with a private chunk that holds a JPEG declaring
// 4096 x 4096.
Bytes PngWithJpegInside() {
  Bytes file = testing::PngSignature();
  testing::AppendHeaderChunk(file, 100, 100, 8, 2);
  testing::AppendChunk(file, "jpEg", testing::MakeJpegDeclaring(4096, 4096));
  Bytes rows;
  for (int y = 0; y < 100; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), 300, 0x40);
  }
  testing::AppendRowsAndEnd(file, rows);
  return file;
}

// A JPEG whose segment walk from the start of image reaches a frame of
// 100 x 100, while the JPEG library, which skips the bytes FF 00 as stuffing
// and looks for the next marker, reads a frame of 4096 x 4096: FF 00 with a
// length that leads the walk into an APP1 segment's data, where the small
// frame stands; the library skips the APP1 segment and goes on into a JPEG
// declaring 4096 x 4096.
Bytes JpegWhoseLibraryReadsALargerFrame() {
  const Bytes small_frame = StartOfFrame(100, 100);
  Bytes file = {0xFF, 0xD8, 0xFF, 0x00, 0x00, 0x06, 0xFF, 0xE1, 0x00, static_cast<std::uint8_t>(2 + small_frame.size())};
  Append(file, small_frame);
  const Bytes large = testing::MakeJpegDeclaring(4096, 4096);
  Append(file, Bytes(large.begin() + 2, large.end()));
  return file;
}

TEST(ImageDecoderAllocationTest, CraftedFilesAgainstTheCardCap) {
  const struct {
    const char* name;
    Bytes bytes;
    std::optional<Type> header_type;  // nothing: no header found
    std::uint32_t header_width, header_height;
    bool decodes;
  } cases[] = {
      {"JPEG header with a PNG signature later inside", JpegHeaderWithPngInside(), Type::JPEG, 100, 100, false},
      {"PNG with a JPEG inside", PngWithJpegInside(), Type::PNG, 100, 100, true},
      {"PNG of 2000 x 10", testing::MakeRgbPng(2000, 10, 1, 2, 3), Type::PNG, 2000, 10, false},
      {"JPEG whose library reads a larger frame", JpegWhoseLibraryReadsALargerFrame(), Type::JPEG, 100, 100, false},
      {"PNG of 100 x 100", testing::MakeRgbPng(100, 100, 1, 2, 3), Type::PNG, 100, 100, true},
      {"JPEG of 100 x 100", testing::EncodeBlackJpeg(100, 100), Type::JPEG, 100, 100, true},
  };
  devices::generic::testing::LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageDecoder decoder;
    const auto header = decoder.ReadHeader(c.bytes);
    ASSERT_EQ(c.header_type.has_value(), header.has_value());
    if (header) {
      EXPECT_EQ(*c.header_type, header->mType);
      EXPECT_EQ(c.header_width, header->mWidth);
      EXPECT_EQ(c.header_height, header->mHeight);
    }
    std::optional<ImageInfo> picture;
    const std::size_t largest =
        LargestAllocation([&] { picture = decoder.Decode(Bytes(c.bytes), kCardSide); });
    EXPECT_LE(largest, std::max(kMostPixelBytes, c.bytes.size()));
    ASSERT_EQ(c.decodes, picture.has_value());
    if (picture) {
      EXPECT_EQ(c.header_width, picture->mWidth);
      EXPECT_EQ(c.header_height, picture->mHeight);
    }
  }
}

// The cap binds the format decoders themselves: each refuses a picture over
// it from the header it reads, with no allocation near the picture's size
// (60000 bytes).
TEST(ImageDecoderAllocationTest, DecodersKeepToTheirSideCap) {
  constexpr std::size_t kSmall = 16 * 1024;
  devices::generic::testing::LogCapture log;
  const Bytes png = testing::MakeRgbPng(2000, 10, 1, 2, 3);
  PngConverter converter(nullptr, "PngConverter", kCardSide);
  PngImage image;
  EXPECT_LE(LargestAllocation([&] { image = converter.convert(png.data(), static_cast<std::int32_t>(png.size())); }),
            kSmall);
  EXPECT_EQ(nullptr, image.pixels);

  JpegDecoder jpeg(nullptr, "JpegDecoder", kCardSide);
  DecodeFrame frame;
  frame.data = testing::MakeJpegDeclaring(2000, 10);
  bool ok = true;
  EXPECT_LE(LargestAllocation([&] { jpeg.decode(frame, ok); }), kSmall);
  EXPECT_FALSE(ok);
  ASSERT_FALSE(log.Texts().empty());
  EXPECT_NE(std::wstring::npos, log.Texts().back().find(L"larger than the limit of 1024 pixels per side"))
      << log.Texts().back();
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
