#pragma once

// Decoding of a PNG file image held in memory with libpng. Palette and grey
// pictures are expanded to RGB, transparency becomes an alpha channel,
// 16-bit channels are cut to 8 bits and gamma is corrected for a 2.2
// screen, so the pixels are 24-bit RGB or 32-bit RGBA.

#include <cstdint>

#include "libs/devices-generic/codecs/image_codec.h"
#include "libs/devices-generic/logger_unit.h"

// The decoded picture. |pixels| (array new, owned by the receiver) holds
// height rows of width x bitsPerPixel / 8 bytes stored bottom-up: the
// picture's first row comes last. Null when decoding failed.
struct PngImage {
  BYTE* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bitsPerPixel = 0;  // 24 or 32
  std::int32_t colourType = 0;    // 2 RGB, 6 RGBA
};

class PngConverter : public LoggerUnit {
 public:
  // |maxSide|: the widest and highest picture this converter decodes.
  PngConverter(LoggerUnit* parent, const char* name, std::uint32_t maxSide = kNoSideLimit);

  // Decodes |size| bytes at |bytes|, which begin with the 8-byte PNG
  // signature (not checked again). Any libpng error, a read past |size| and
  // a picture of 4 GiB of pixels or more give a null pixel pointer, as does a
  // header over the pixel limit or the side cap, before any pixel memory is
  // taken.
  PngImage convert(const BYTE* bytes, std::int32_t size);

 private:
  std::uint32_t mMaxSide;
};
