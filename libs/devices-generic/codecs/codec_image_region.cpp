#include "libs/devices-generic/codecs/codec_image_region.h"

#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "base/strings/format.h"
#include "libs/devices-generic/log.h"

namespace {

using vuri::devices::generic::logging::GenericLogLevel;
using vuri::devices::generic::logging::Log;
using vuri::devices::generic::logging::MethodName;

constexpr std::size_t kHeaderSize = 36;
constexpr int Raw = static_cast<int>(CodecType::Raw);
constexpr int Zlib = static_cast<int>(CodecType::Zlib);
constexpr int Jpeg = static_cast<int>(CodecType::Jpeg);
// Regions larger than this are not sent raw when both codecs fail.
constexpr std::size_t kMaxRawFallback = 511999;

void Put16(std::vector<BYTE>& out, std::uint32_t v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}

void Put32(std::vector<BYTE>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::uint32_t Get32(const std::vector<BYTE>& in, std::size_t at) {
  return static_cast<std::uint32_t>(in.at(at)) | static_cast<std::uint32_t>(in.at(at + 1)) << 8 |
         static_cast<std::uint32_t>(in.at(at + 2)) << 16 | static_cast<std::uint32_t>(in.at(at + 3)) << 24;
}

std::uint16_t Get16(const std::vector<BYTE>& in, std::size_t at) {
  return static_cast<std::uint16_t>(in.at(at) | in.at(at + 1) << 8);
}

}  // namespace

CodecImageRegion::CodecImageRegion(LoggerUnit* parent, const char* name)
    : LoggerUnit(parent, name),
      mZlibDecoder(this, "ZlibDecoder"),
      mJpegDecoder(this, "JpegDecoder"),
      mZlibEncoder(this, "ZlibEncoder"),
      mJpegEncoder(this, "JpegEncoder"),
      mPreprocessor(this, "ByteStreamPreprocessor") {
  Log(GenericLogLevel::DEBUG, L"CONSTRUCTOR", MethodName(__PRETTY_FUNCTION__));
}

std::vector<BYTE> CodecImageRegion::encodeImage(const std::vector<BYTE>& pixels, const int width, const int height,
                                                const int quality, const int bitsPerPixel) {
  if (pixels.empty()) return std::vector<BYTE>();
  ImageAnalysis analysis = mPreprocessor.analyzeImage(pixels, width, height, bitsPerPixel / 8, 5);
  std::vector<BYTE> source = std::move(analysis.data);
  int codec = analysis.codecType;
  int header_bits = bitsPerPixel;
  const bool sixteen = bitsPerPixel >= 16 && bitsPerPixel <= 23;
  bool ok = false;
  std::vector<BYTE> data;

  if (codec == Zlib) {
    data = mZlibEncoder.encode(source, width, height, quality, ok);
    if (ok) {
      header_bits = 8;
    } else {
      source = sixteen ? mPreprocessor.convert16bitTo24bit(pixels, width, height) : pixels;
      codec = Jpeg;
      data = mJpegEncoder.encode(source, width, height, quality, ok);
    }
  } else if (codec == Jpeg) {
    data = mJpegEncoder.encode(source, width, height, quality, ok);
    if (!ok) {
      source = sixteen ? pixels : mPreprocessor.convert24bitTo16bit(pixels, width, height);
      codec = Zlib;
      data = mZlibEncoder.encode(source, width, height, quality, ok);
    }
  } else if (codec == Raw) {
    data = source;
    ok = true;
  } else {
    Log(GenericLogLevel::WARNING, vuri::Format(L"encodeImage() warn. Unknown codec type: %1%", codec),
        MethodName(__PRETTY_FUNCTION__));
    return std::vector<BYTE>();
  }
  if (!ok) {
    if (source.size() > kMaxRawFallback) return std::vector<BYTE>();
    data = pixels;
    codec = Raw;
  }
  return writePackImage(data, analysis.palette, width, height, header_bits, codec, quality);
}

std::vector<BYTE> CodecImageRegion::writePackImage(const std::vector<BYTE>& data,
                                                   const std::vector<std::uint32_t>& palette, int width, int height,
                                                   int bitsPerPixel, int codecType, int quality) const {
  if (data.empty()) return std::vector<BYTE>();
  const std::uint32_t palette_count = bitsPerPixel == 8 ? static_cast<std::uint32_t>(palette.size()) : 0;
  const std::uint32_t palette_bytes = 4 * palette_count;
  const std::uint32_t image_size =
      (static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) *
       static_cast<std::uint32_t>(bitsPerPixel / 8)) & 0xFFFF;
  std::vector<BYTE> out;
  out.reserve(kHeaderSize + palette_bytes + data.size());
  Put32(out, static_cast<std::uint32_t>(kHeaderSize) + palette_bytes + image_size);
  Put32(out, static_cast<std::uint32_t>(kHeaderSize) + palette_bytes);
  Put32(out, image_size);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(-static_cast<std::int64_t>(height)));
  Put16(out, static_cast<std::uint32_t>(bitsPerPixel));
  Put16(out, 0);
  Put32(out, static_cast<std::uint32_t>(codecType));
  Put32(out, static_cast<std::uint32_t>(quality));
  Put32(out, palette_count);
  for (std::uint32_t i = 0; i < palette_count; ++i) Put32(out, palette[i]);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

DecodeFrame CodecImageRegion::readPackImageToVector(const std::vector<BYTE>& packet) {
  DecodeFrame frame;
  if (packet.empty()) return frame;
  const MethodName here(__PRETTY_FUNCTION__);
  try {
    const auto width = static_cast<std::int32_t>(Get32(packet, 12));
    const auto height = static_cast<std::int32_t>(Get32(packet, 16));
    const std::int32_t bits = Get16(packet, 20);
    const auto codec = static_cast<std::int32_t>(Get32(packet, 24));
    const auto quality = static_cast<std::int32_t>(Get32(packet, 28));
    const std::uint32_t palette_count = Get32(packet, 32);
    std::size_t data_start = kHeaderSize;
    std::vector<RGBPALETTE> palette;
    if (bits == 8 && palette_count != 0) {
      // The palette must lie inside the packet: checked before it is
      // allocated.
      if (palette_count > (packet.size() - kHeaderSize) / 4) {
        throw std::out_of_range("the palette runs past the end of the packet");
      }
      palette.resize(palette_count);
      for (std::uint32_t i = 0; i < palette_count; ++i) {
        const std::size_t at = kHeaderSize + 4 * static_cast<std::size_t>(i);
        palette[i] = RGBPALETTE{packet[at], packet[at + 1], packet[at + 2], packet[at + 3]};
      }
      data_start += 4 * static_cast<std::size_t>(palette_count);
    }
    frame.data.assign(packet.begin() + static_cast<std::ptrdiff_t>(data_start), packet.end());
    frame.palette = std::move(palette);
    frame.width = width;
    frame.height = height == std::numeric_limits<std::int32_t>::min() ? height : std::abs(height);
    frame.bitsPerPixel = bits;
    frame.codecType = codec;
    frame.quality = quality;
  } catch (const std::exception& e) {
    frame = DecodeFrame();
    Log(GenericLogLevel::ERR, vuri::Format(L"%1%%2%", L"readPackImageToVector() create exception: ", e), here);
  } catch (...) {
    frame = DecodeFrame();
    Log(GenericLogLevel::ERR, L"readPackImageToVector() create unhandled exception", here);
  }
  return frame;
}

bool CodecImageRegion::DecodeFrameData(DecodeFrame& frame, int smoothBelow, std::vector<BYTE>& pixels) {
  bool ok = true;
  switch (frame.codecType) {
    case Raw:
      pixels = frame.data;
      break;
    case Zlib:
      pixels = mZlibDecoder.decode(frame, ok);
      break;
    case Jpeg:
      pixels = mJpegDecoder.decode(frame, ok);
      if (ok && frame.quality <= smoothBelow) mPreprocessor.smoothImage(pixels, frame.width);
      frame.bitsPerPixel = 24;
      break;
    default:
      break;
  }
  if (!ok) pixels.clear();
  return ok;
}

namespace {

// Whether |pixels| holds the whole picture of |frame| at its depth; a
// header that promises more than the data holds is not a picture.
bool HoldsPicture(const DecodeFrame& frame, const std::vector<BYTE>& pixels) {
  if (frame.width < 0 || frame.height < 0) return false;
  const int depth = frame.bitsPerPixel == 8 ? 1 : frame.bitsPerPixel / 8;
  if (depth <= 0) return false;
  const std::uint64_t needed = static_cast<std::uint64_t>(frame.width) * static_cast<std::uint64_t>(frame.height) *
                               static_cast<std::uint64_t>(depth);
  return needed <= pixels.size();
}

}  // namespace

DecodedImage CodecImageRegion::decodeImage(const std::vector<BYTE>& packet) {
  DecodeFrame frame = readPackImageToVector(packet);
  std::vector<BYTE> pixels;
  const bool ok = DecodeFrameData(frame, 49, pixels);
  DecodedImage image;
  image.width = frame.width;
  image.height = frame.height;
  if (!ok || pixels.empty() || !HoldsPicture(frame, pixels)) return image;
  switch (frame.bitsPerPixel) {
    case 8:
      image.pixels = mPreprocessor.convert8bitTo24bit(pixels, frame.width, frame.height, frame.palette);
      break;
    case 16:
      image.pixels = mPreprocessor.convert16bitTo24bit(pixels, frame.width, frame.height);
      break;
    default:
      image.pixels = std::move(pixels);
      break;
  }
  return image;
}

std::vector<BYTE> CodecImageRegion::decodeImageToBmp(const std::vector<BYTE>& packet) {
  DecodeFrame frame = readPackImageToVector(packet);
  std::vector<BYTE> pixels;
  if (!DecodeFrameData(frame, 59, pixels) || !HoldsPicture(frame, pixels)) return std::vector<BYTE>();
  return writeBmpImage(pixels, frame.palette, frame.width, frame.height, frame.bitsPerPixel, 0);
}

std::vector<BYTE> CodecImageRegion::writeBmpImage(const std::vector<BYTE>& pixels,
                                                  const std::vector<RGBPALETTE>& palette, int width, int height,
                                                  int bitsPerPixel, int compression) const {
  if (pixels.empty() || width < 0 || height < 0) return std::vector<BYTE>();
  const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel / 8);
  const std::size_t padding = (0 - row) & 3;
  // Rows are copied whole from |pixels|: it must hold them all.
  if (row * static_cast<std::size_t>(height) > pixels.size()) return std::vector<BYTE>();
  const std::uint32_t palette_count = bitsPerPixel == 8 ? static_cast<std::uint32_t>(palette.size()) : 0;
  const std::uint32_t offset = 54 + 4 * palette_count;
  std::vector<BYTE> out;
  out.reserve(offset + (row + padding) * static_cast<std::size_t>(height));
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + static_cast<std::uint32_t>((row + padding) * static_cast<std::size_t>(height)));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(-static_cast<std::int64_t>(height)));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bitsPerPixel));
  Put32(out, static_cast<std::uint32_t>(compression));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, palette_count);
  Put32(out, 0);
  for (std::uint32_t i = 0; i < palette_count; ++i) {
    out.insert(out.end(), {palette[i].c0, palette[i].c1, palette[i].c2, palette[i].reserved});
  }
  for (int y = 0; y < height; ++y) {
    const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y));
    out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(row));
    out.insert(out.end(), padding, 0);
  }
  return out;
}
