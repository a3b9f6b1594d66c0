#pragma once

// Region packets: a rectangle of screen pixels packed into a self-describing
// byte packet and unpacked again. Packing picks the cheapest form: a colour
// table with zlib-compressed indices for up to 255 colours, JPEG for richer
// regions, and falls back to the other codec or to raw pixels when a codec
// fails. All numbers of a packet are little-endian:
//   0 total size, 4 data offset, 8 image size (mod 65536), 12 width,
//   16 negated height, 20 bits per pixel (16-bit), 22 reserved,
//   24 codec type, 28 quality, 32 palette count, 36 palette, then the data.

#include <cstdint>
#include <vector>

#include "libs/devices-generic/codecs/byte_stream_preprocessor.h"
#include "libs/devices-generic/codecs/jpeg_codec.h"
#include "libs/devices-generic/codecs/zlib_codec.h"

enum class CodecType : std::int32_t { Raw = 0, Zlib = 1, Jpeg = 4 };

struct DecodedImage {
  std::vector<BYTE> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class CodecImageRegion : public LoggerUnit {
 public:
  CodecImageRegion(LoggerUnit* parent, const char* name);

  // Packs width x height pixels of bitsPerPixel (16: 5-5-5, 24: three
  // bytes). An empty input, or a region that neither codec takes and that
  // is too large to send raw, gives an empty packet.
  std::vector<BYTE> encodeImage(const std::vector<BYTE>& pixels, const int width, const int height,
                                const int quality, const int bitsPerPixel);
  // The packet's header, palette and data; a packet too short for what its
  // header declares gives a zero frame and an ERR line.
  DecodeFrame readPackImageToVector(const std::vector<BYTE>& packet);
  // Three-byte pixels, or empty pixels when the packet cannot be decoded
  // (also when its data holds fewer pixels than its picture).
  DecodedImage decodeImage(const std::vector<BYTE>& packet);
  // A BMP file image of the decoded pixels; empty when they cannot be
  // decoded.
  std::vector<BYTE> decodeImageToBmp(const std::vector<BYTE>& packet);

  std::vector<BYTE> writePackImage(const std::vector<BYTE>& data, const std::vector<std::uint32_t>& palette,
                                   int width, int height, int bitsPerPixel, int codecType, int quality) const;
  std::vector<BYTE> writeBmpImage(const std::vector<BYTE>& pixels, const std::vector<RGBPALETTE>& palette,
                                  int width, int height, int bitsPerPixel, int compression) const;

 private:
  // Decodes the frame by its codec; smooths JPEG output at or below
  // |smoothBelow|. False when a decoder failed.
  bool DecodeFrameData(DecodeFrame& frame, int smoothBelow, std::vector<BYTE>& pixels);

  ZlibDecoder mZlibDecoder;
  JpegDecoder mJpegDecoder;
  ZlibEncoder mZlibEncoder;
  JpegEncoder mJpegEncoder;
  ByteStreamPreprocessor mPreprocessor;
};
