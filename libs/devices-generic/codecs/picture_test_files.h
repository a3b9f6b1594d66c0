#pragma once

// Picture files for tests. PNG files are written with zlib alone: the
// signature, an IHDR chunk, the filtered rows compressed in one IDAT chunk
// and IEND, every chunk with its checksum. JPEG files come from the JPEG
// encoder. Header only; the test that includes it links zlib and the
// codecs.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "libs/devices-generic/codecs/jpeg_codec.h"

namespace vuri {
namespace farhand {
namespace testing {

using PictureBytes = std::vector<std::uint8_t>;

inline const PictureBytes& PngSignature() {
  static const PictureBytes signature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  return signature;
}

inline void AppendBig32(PictureBytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Appends one chunk of `type` (four letters) holding `body`.
inline void AppendChunk(PictureBytes& out, const char* type, const PictureBytes& body) {
  AppendBig32(out, static_cast<std::uint32_t>(body.size()));
  PictureBytes typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  AppendBig32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// The IHDR chunk of `width` x `height` at `depth` bits in colour type
// `colour`.
inline void AppendHeaderChunk(PictureBytes& out, std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                              std::uint8_t colour) {
  PictureBytes header;
  AppendBig32(header, width);
  AppendBig32(header, height);
  header.insert(header.end(), {depth, colour, 0, 0, 0});
  AppendChunk(out, "IHDR", header);
}

// The IDAT chunk of `raw` (the filtered rows) and IEND.
inline void AppendRowsAndEnd(PictureBytes& out, const PictureBytes& raw) {
  uLongf size = compressBound(raw.size());
  PictureBytes packed(size);
  compress(packed.data(), &size, raw.data(), raw.size());
  packed.resize(size);
  AppendChunk(out, "IDAT", packed);
  AppendChunk(out, "IEND", PictureBytes());
}

// A PNG of `width` x `height` at `depth` bits in colour type `colour`
// whose rows are `raw`.
inline PictureBytes MakePng(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
                        const PictureBytes& raw) {
  PictureBytes png = PngSignature();
  AppendHeaderChunk(png, width, height, depth, colour);
  AppendRowsAndEnd(png, raw);
  return png;
}

// An 8-bit RGB PNG, every pixel (r, g, b).
inline PictureBytes MakeRgbPng(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                           std::uint8_t b) {
  PictureBytes raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (std::uint32_t x = 0; x < width; ++x) raw.insert(raw.end(), {r, g, b});
  }
  return MakePng(width, height, 8, 2, raw);
}

// A 1-bit grey PNG, every pixel black: small to write however many pixels it
// has, and three bytes a pixel once decoded.
inline PictureBytes MakeBlackBitPng(std::uint32_t width, std::uint32_t height) {
  const std::size_t row = 1 + (width + 7) / 8;
  return MakePng(width, height, 1, 0, PictureBytes(row * height, 0));
}

// A PNG of about a hundred bytes whose header declares the size: an RGBA
// header and the compressed form of one empty row.
inline PictureBytes MakePngDeclaring(std::uint32_t width, std::uint32_t height) {
  return MakePng(width, height, 8, 6, PictureBytes(64, 0));
}

// A black JPEG of `width` x `height` at quality 10.
inline PictureBytes EncodeBlackJpeg(int width, int height) {
  JpegEncoder encoder(nullptr, "JpegEncoder");
  PictureBytes pixels(static_cast<std::size_t>(width) * height * 3, 0);
  bool ok = false;
  PictureBytes jpeg = encoder.encode(pixels, width, height, 10, ok);
  EXPECT_TRUE(ok);
  return jpeg;
}

// A small JPEG whose frame header is changed to declare `width` x `height`:
// a few hundred bytes that claim a huge picture.
inline PictureBytes MakeJpegDeclaring(std::uint16_t width, std::uint16_t height) {
  PictureBytes jpeg = EncodeBlackJpeg(16, 16);
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header in the encoder's JPEG";
  return jpeg;
}

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
