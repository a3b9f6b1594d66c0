#pragma once

// Pixel-format work of the region packet codec: conversions between 8-bit
// palette indices, 16-bit 5-5-5 pixels, three-byte and four-byte pixels;
// colour tables of regions; the choice of codec for a region; and the
// smoothing of low-quality JPEG output. No operation depends on object state.
//
// Every conversion allocates its whole output zero-filled (width x height
// pixels, unsigned 32-bit products) and converts as many pixels as both the
// picture and the input hold.

#include <cstdint>
#include <vector>

#include "libs/devices-generic/codecs/image_codec.h"
#include "libs/devices-generic/logger_unit.h"

struct ImageAnalysis {
  std::vector<BYTE> data;              // the bytes to be compressed
  std::vector<std::uint32_t> palette;  // colour keys c0 | c1 << 8 | c2 << 16
  std::int32_t codecType = 0;          // 0 raw, 1 zlib, 4 JPEG
};

class ByteStreamPreprocessor : public LoggerUnit {
 public:
  ByteStreamPreprocessor(const LoggerUnit* parent, const char* name);

  // An index beyond the palette stops the conversion with an ERR line; the
  // rest of the output stays zero.
  std::vector<BYTE> convert8bitTo24bit(const std::vector<BYTE>& indices, const int width, const int height,
                                       std::vector<RGBPALETTE> palette) const;
  // Indices beyond the palette give zero pixels.
  std::vector<BYTE> convert8bitTo32bit(const std::vector<BYTE>& indices, const int width, const int height,
                                       const std::vector<RGBPALETTE>& palette) const;
  // High field first: high << 3, middle << 3, low << 3.
  std::vector<BYTE> convert16bitTo24bit(const std::vector<BYTE>& pixels, const int width, const int height) const;
  std::vector<BYTE> convert16bitTo32bit(const std::vector<BYTE>& pixels, const int width, const int height) const;
  // v = (byte 2 >> 3) << 10 | (byte 1 >> 3) << 5 | (byte 0 >> 3).
  std::vector<BYTE> convert24bitTo16bit(const std::vector<BYTE>& pixels, const int width, const int height) const;
  std::vector<BYTE> convert24bitTo32bit(const std::vector<BYTE>& pixels, const int width, const int height) const;

  // One index per pixel into a palette of colour keys in order of first
  // appearance. Stops as soon as the palette holds |limit| keys (then the
  // indices are incomplete).
  void extractPalette(const std::vector<BYTE>& pixels, std::size_t limit, int bytesPerPixel,
                      ImageAnalysis& analysis) const;
  // Mode 0: raw. Otherwise a palette (1 to 255 colours, zlib), JPEG (256 or
  // more colours) or 16-bit zlib (no pixel).
  ImageAnalysis analyzeImage(const std::vector<BYTE>& pixels, const int width, const int height,
                             int bytesPerPixel, int mode) const;
  // Averages each three-byte pixel with a prediction from its right, lower
  // and lower-right neighbours, from the end of the picture backwards.
  void smoothImage(std::vector<BYTE>& pixels, const int width) const;

  static int clampToByte(int value);
  // The colour key of a pixel of 2 or 3 bytes; 0 for other sizes.
  static std::uint32_t pixelColour(const BYTE* pixel, int bytesPerPixel);
};
