#pragma once

// The lossless pair of the image codec family, on zlib's one-shot calls.
// zlib's result codes are reported as fixed log lines.

#include <string>

#include "libs/devices-generic/codecs/image_codec.h"
#include "libs/devices-generic/logger_unit.h"

class ZlibDecoder : public IDecoder, private LoggerUnit {
 public:
  ZlibDecoder(LoggerUnit* parent, const char* name);
  ~ZlibDecoder() override;

  // Inflates frame.data (a zlib stream) into frame.decodedSize bytes, or when
  // that is 0 into |width x height| x (bitsPerPixel / 8) bytes; a stream
  // that inflates to fewer bytes leaves the rest zero. A size that the
  // stream cannot possibly fill (deflate expands at most about 1032:1) is
  // refused before anything is allocated.
  std::vector<BYTE> decode(DecodeFrame& frame, bool& ok) override;
  // Checks the headers of a gzip-like text; inflates nothing and always
  // returns an empty text.
  std::string decode(const std::string& data, const std::string& unused) const;

  // Logs the line that belongs to a zlib result code.
  void ZlibError(int code);
};

class ZlibEncoder : public IEncoder, private LoggerUnit {
 public:
  ZlibEncoder(const LoggerUnit* parent, const char* name);
  ~ZlibEncoder() override;

  // Deflates all of |pixels| at level quality / 10 (qualities 100 to 109
  // give 9); width and height are not used.
  std::vector<BYTE> encode(std::vector<BYTE>& pixels, const int width, const int height, const int quality,
                           bool& ok) const override;

  void zlibError(int code) const;
};

// Integers of |n| bytes (2 to 8) read from |cursor|, which advances by n;
// any other n gives 0 and leaves the cursor in place.
std::uint16_t readBigEndian16(const BYTE*& cursor, int n);
std::uint32_t readBigEndian32(const BYTE*& cursor, int n);
std::uint16_t readLittleEndian16(const BYTE*& cursor, int n);
std::uint32_t readLittleEndian32(const BYTE*& cursor, int n);
