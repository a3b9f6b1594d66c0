#pragma once

// The JPEG pair of the image codec family, on TurboJPEG. Every call makes
// and destroys its own library handle, so nothing is carried between calls.

#include "libs/devices-generic/codecs/image_codec.h"
#include "libs/devices-generic/logger_unit.h"

class JpegDecoder : public IDecoder, private LoggerUnit {
 public:
  // |maxSide|: the widest and highest picture this decoder decodes.
  JpegDecoder(LoggerUnit* parent, const char* name, std::uint32_t maxSide = kNoSideLimit);
  ~JpegDecoder() override;

  // Decodes frame.data as a JPEG file image into width x height pixels of
  // three bytes (blue, green, red), rows top-down, and stores the picture's
  // size in frame.width and frame.height. A header over the pixel limit or
  // the side cap fails before any pixel memory is taken.
  std::vector<BYTE> decode(DecodeFrame& frame, bool& ok) override;

 private:
  std::uint32_t mMaxSide;
};

class JpegEncoder : public IEncoder, private LoggerUnit {
 public:
  JpegEncoder(const LoggerUnit* parent, const char* name);
  ~JpegEncoder() override;

  // Compresses width x height pixels of three bytes (red, green, blue), rows
  // top-down, at |quality| with 4:2:0 chroma subsampling. |pixels| must hold
  // them all; a shorter buffer fails.
  std::vector<BYTE> encode(std::vector<BYTE>& pixels, const int width, const int height, const int quality,
                           bool& ok) const override;
};
