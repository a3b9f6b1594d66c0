#pragma once

// The image codec family: IDecoder turns a compressed frame into raw pixels,
// IEncoder raw pixels into compressed bytes. A failed call sets its flag to
// false and returns the one-byte vector {0}, which is never a picture.

#include <cstdint>
#include <vector>

using BYTE = std::uint8_t;

// The most pixels that a decoder of this family gives a picture (4096 x
// 4096: a whole 4K screen, many times what any picture the client shows
// needs). A picture whose header declares more is refused from the header,
// before any memory for its pixels is taken.
constexpr std::uint64_t kMaxDecodedPixels = 4096ull * 4096ull;

// No limit per side beyond the pixel limit.
constexpr std::uint32_t kNoSideLimit = 0xFFFFFFFFu;

// True when a picture of `width` x `height` may be decoded: within the pixel
// limit and at most `maxSide` pixels wide and high (a caller's own cap, such
// as the one on card pictures).
inline bool DecodedPixelsAllowed(std::uint64_t width, std::uint64_t height, std::uint32_t maxSide = kNoSideLimit) {
  return width != 0 && height != 0 && width <= maxSide && height <= maxSide && width <= kMaxDecodedPixels &&
         height <= kMaxDecodedPixels / width;
}

// One colour table entry: the three colour bytes in pixel order and a zero.
struct RGBPALETTE {
  BYTE c0 = 0;
  BYTE c1 = 0;
  BYTE c2 = 0;
  BYTE reserved = 0;
};

// The input record of every decoder.
struct DecodeFrame {
  std::vector<BYTE> data;  // the compressed bytes
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bitsPerPixel = 0;  // 8, 16 or 24
  std::int32_t quality = 0;       // 0..100
  std::int32_t codecType = 0;     // 0 raw, 1 zlib, 4 JPEG
  std::vector<RGBPALETTE> palette;
  // Expected size of the decoded pixels; 0: computed from the picture size.
  std::int32_t decodedSize = 0;
};

class IDecoder {
 public:
  virtual ~IDecoder() = default;
  virtual std::vector<BYTE> decode(DecodeFrame& frame, bool& ok) = 0;
};

class IEncoder {
 public:
  virtual ~IEncoder() = default;
  virtual std::vector<BYTE> encode(std::vector<BYTE>& pixels, const int width, const int height, const int quality,
                                   bool& ok) const = 0;
};
