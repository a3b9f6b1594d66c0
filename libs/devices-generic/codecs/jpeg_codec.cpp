#include "libs/devices-generic/codecs/jpeg_codec.h"

#include <turbojpeg.h>

#include <limits>

#include "base/codecs/encoding.h"
#include "libs/devices-generic/log.h"

namespace {

using vuri::devices::generic::logging::GenericLogLevel;
using vuri::devices::generic::logging::Log;
using vuri::devices::generic::logging::MethodName;

constexpr int kAccurateDct = TJFLAG_ACCURATEDCT;

std::wstring LibraryError() { return vuri::DecodeString(tjGetErrorStr(), vuri::Encoding::UTF8); }

// width x height x 3 when it fits the address space and a signed 32-bit
// count as the library's sizes do; 0 otherwise.
std::size_t PixelBytes(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3;
  return bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ? 0
                                                                                         : static_cast<std::size_t>(bytes);
}

}  // namespace

JpegDecoder::JpegDecoder(LoggerUnit* parent, const char* name, std::uint32_t maxSide)
    : LoggerUnit(parent, name), mMaxSide(maxSide) {
  Log(GenericLogLevel::DEBUG, L"CONSTRUCTOR", MethodName(__PRETTY_FUNCTION__));
}

JpegDecoder::~JpegDecoder() { Log(GenericLogLevel::DEBUG, L"DESTRUCTOR", MethodName(__PRETTY_FUNCTION__)); }

std::vector<BYTE> JpegDecoder::decode(DecodeFrame& frame, bool& ok) {
  tjhandle handle = tjInitDecompress();
  int result = -1;
  std::vector<BYTE> pixels;
  if (handle != nullptr) {
    int subsampling = 0;
    const auto size = static_cast<unsigned long>(frame.data.size());
    // A header the library cannot read leaves the size as it was, and the
    // decode below reports the library's error. The size to decode is checked
    // whenever it is positive: the library also gives it with a warning (and
    // a failure result) about the header, and the picture's memory would be
    // taken for it all the same.
    tjDecompressHeader2(handle, frame.data.data(), size, &frame.width, &frame.height, &subsampling);
    const std::size_t bytes = PixelBytes(frame.width, frame.height);
    if (frame.width > 0 && frame.height > 0 && !DecodedPixelsAllowed(frame.width, frame.height, mMaxSide)) {
      // Refused from the header: nothing is allocated or decoded.
      tjDestroy(handle);
      const std::wstring limit = DecodedPixelsAllowed(frame.width, frame.height)
                                     ? std::to_wstring(mMaxSide) + L" pixels per side"
                                     : std::to_wstring(kMaxDecodedPixels) + L" pixels";
      Log(GenericLogLevel::ERR,
          L"JPEG picture of " + std::to_wstring(frame.width) + L" x " + std::to_wstring(frame.height) +
              L" pixels is larger than the limit of " + limit,
          MethodName(__PRETTY_FUNCTION__));
      ok = false;
      return std::vector<BYTE>(1, 0);
    }
    if (bytes != 0) {
      pixels.assign(bytes, 0);
      result = tjDecompress2(handle, frame.data.data(), size, pixels.data(), frame.width, 0, frame.height, TJPF_BGR,
                             kAccurateDct);
    } else {
      // No room for the picture: let the library report the bad frame.
      result = tjDecompress2(handle, frame.data.data(), size, nullptr, frame.width, 0, frame.height, TJPF_BGR,
                             kAccurateDct);
      if (result == 0) result = -1;
    }
  }
  const std::wstring error = result == 0 ? std::wstring() : LibraryError();
  if (handle != nullptr) tjDestroy(handle);
  if (result == 0) {
    ok = true;
    return pixels;
  }
  Log(GenericLogLevel::ERR, error, MethodName(__PRETTY_FUNCTION__));
  ok = false;
  return std::vector<BYTE>(1, 0);
}

JpegEncoder::JpegEncoder(const LoggerUnit* parent, const char* name) : LoggerUnit(parent, name) {
  Log(GenericLogLevel::DEBUG, L"CONSTRUCTOR", MethodName(__PRETTY_FUNCTION__));
}

JpegEncoder::~JpegEncoder() { Log(GenericLogLevel::DEBUG, L"DESTRUCTOR", MethodName(__PRETTY_FUNCTION__)); }

std::vector<BYTE> JpegEncoder::encode(std::vector<BYTE>& pixels, const int width, const int height,
                                      const int quality, bool& ok) const {
  // The library reads width x height x 3 bytes whatever the buffer holds.
  const std::size_t needed = PixelBytes(width, height);
  if (needed != 0 && pixels.size() < needed) {
    Log(GenericLogLevel::ERR, L"JPEG encoder: the pixel buffer is smaller than the picture",
        MethodName(__PRETTY_FUNCTION__));
    ok = false;
    return std::vector<BYTE>(1, 0);
  }
  tjhandle handle = tjInitCompress();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  int result = -1;
  if (handle != nullptr) {
    result = tjCompress2(handle, needed != 0 ? pixels.data() : nullptr, width, 0, height, TJPF_RGB, &buffer, &size,
                         TJSAMP_420, quality, kAccurateDct);
  }
  const std::wstring error = result == 0 ? std::wstring() : LibraryError();
  if (handle != nullptr) tjDestroy(handle);
  std::vector<BYTE> out;
  if (result == 0) {
    out.assign(buffer, buffer + size);
    ok = true;
  } else {
    Log(GenericLogLevel::ERR, error, MethodName(__PRETTY_FUNCTION__));
    ok = false;
    out.assign(1, 0);
  }
  if (buffer != nullptr) tjFree(buffer);
  return out;
}
