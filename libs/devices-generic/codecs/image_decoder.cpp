#include "libs/devices-generic/codecs/image_decoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "libs/devices-generic/codecs/jpeg_codec.h"
#include "libs/devices-generic/log.h"

namespace vuri {
namespace farhand {
namespace {

using devices::generic::logging::GenericLogLevel;
using devices::generic::logging::Log;
using devices::generic::logging::MethodName;

constexpr std::uint8_t kPngSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::int32_t kMaxSide = std::numeric_limits<std::uint16_t>::max();

bool FitsSixteenBits(std::int32_t width, std::int32_t height) {
  return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide;
}

std::uint32_t BigEndian16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 8) | b[at + 1];
}
std::uint32_t BigEndian32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (BigEndian16(b, at) << 16) | BigEndian16(b, at + 2);
}

bool IsStartOfFrame(std::uint8_t marker) {
  // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The size in the first start-of-frame segment of a JPEG file, walking its
// segments from the start of image on.
std::optional<std::pair<std::uint32_t, std::uint32_t>> JpegFrameSize(const std::vector<std::uint8_t>& b) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    const std::uint32_t length = BigEndian16(b, at + 2);
    if (length < 2) return std::nullopt;
    if (IsStartOfFrame(marker)) {
      if (at + 9 > b.size()) return std::nullopt;
      return std::make_pair(BigEndian16(b, at + 7), BigEndian16(b, at + 5));
    }
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageInfo> ImageDecoder::Decode(std::vector<std::uint8_t>&& bytes) const {
  switch (GetImageType(bytes)) {
    case ImageType::PNG:
      return DecodePNG(std::move(bytes));
    case ImageType::JPEG:
      return DecodeJPG(std::move(bytes));
    case ImageType::UNKNOWN:
      break;
  }
  return std::nullopt;
}

std::optional<ImageDecoder::Header> ImageDecoder::ReadHeader(const std::vector<std::uint8_t>& bytes) const {
  if (bytes.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
    if (bytes.size() < 24 || bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R') {
      return std::nullopt;
    }
    return Header{ImageType::PNG, BigEndian32(bytes, 16), BigEndian32(bytes, 20)};
  }
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  const auto size = JpegFrameSize(bytes);
  if (!size) return std::nullopt;
  return Header{ImageType::JPEG, size->first, size->second};
}

std::optional<ImageInfo> ImageDecoder::Decode(std::vector<std::uint8_t>&& bytes, std::uint32_t maxSide) const {
  const std::optional<Header> header = ReadHeader(bytes);
  if (!header || !DecodedPixelsAllowed(header->mWidth, header->mHeight, maxSide)) {
    Log(GenericLogLevel::WARNING,
        L"Picture refused: not a PNG or JPEG header of at most " + std::to_wstring(maxSide) + L" pixels per side",
        MethodName(__PRETTY_FUNCTION__));
    return std::nullopt;
  }
  std::optional<ImageInfo> info = header->mType == ImageType::PNG ? DecodePNG(std::move(bytes), maxSide)
                                                                   : DecodeJPG(std::move(bytes), maxSide);
  if (info && (info->mWidth != header->mWidth || info->mHeight != header->mHeight)) {
    Log(GenericLogLevel::WARNING, L"Picture refused: its size differs from the one its header declares",
        MethodName(__PRETTY_FUNCTION__));
    return std::nullopt;
  }
  return info;
}

std::optional<ImageInfo> ImageDecoder::DecodePNG(std::vector<std::uint8_t>&& bytes, std::uint32_t maxSide) const {
  PngConverter converter(nullptr, "PngConverter", maxSide);
  PngImage image;
  if (bytes.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    image = converter.convert(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  }
  std::unique_ptr<BYTE[]> pixels(image.pixels);
  if (!pixels || !FitsSixteenBits(image.width, image.height)) {
    Log(GenericLogLevel::WARNING, L"Unable to decode PNG image!", MethodName(__PRETTY_FUNCTION__));
    return std::nullopt;
  }
  const std::uint32_t bytes_per_pixel = static_cast<std::uint32_t>(image.bitsPerPixel) / 8;
  ImageInfo info = MakeImageInfo(image, bytes_per_pixel);
  pixels.reset();
  FlipVertically(info, bytes_per_pixel);
  return info;
}

std::optional<ImageInfo> ImageDecoder::DecodeJPG(std::vector<std::uint8_t>&& bytes, std::uint32_t maxSide) const {
  JpegDecoder decoder(nullptr, "JpegDecoder", maxSide);
  DecodeFrame frame;
  frame.data = bytes;
  bool ok = false;
  std::vector<BYTE> pixels = decoder.decode(frame, ok);
  if (!ok || !FitsSixteenBits(frame.width, frame.height)) {
    Log(GenericLogLevel::WARNING, L"Unable to decode JPEG image!", MethodName(__PRETTY_FUNCTION__));
    return std::nullopt;
  }
  ImageInfo info;
  info.mWidth = static_cast<std::uint16_t>(frame.width);
  info.mHeight = static_cast<std::uint16_t>(frame.height);
  info.mFormat = TextureFormat::BGR;
  info.mData = std::move(pixels);
  return info;
}

ImageDecoder::ImageType ImageDecoder::GetImageType(const std::vector<std::uint8_t>& bytes) const {
  if (std::search(bytes.begin(), bytes.end(), std::begin(kPngSignature), std::end(kPngSignature)) != bytes.end()) {
    return ImageType::PNG;
  }
  if (bytes.empty() || (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)) return ImageType::JPEG;
  return ImageType::UNKNOWN;
}

ImageInfo ImageDecoder::MakeImageInfo(const PngImage& image, std::uint32_t bytesPerPixel) const {
  ImageInfo info;
  if ((bytesPerPixel != 3 && bytesPerPixel != 4) || image.pixels == nullptr ||
      !FitsSixteenBits(image.width, image.height)) {
    return info;
  }
  const std::size_t size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                           bytesPerPixel;
  info.mWidth = static_cast<std::uint16_t>(image.width);
  info.mHeight = static_cast<std::uint16_t>(image.height);
  info.mFormat = bytesPerPixel == 3 ? TextureFormat::RGB : TextureFormat::RGBA;
  info.mData.assign(image.pixels, image.pixels + size);
  return info;
}

void ImageDecoder::FlipVertically(ImageInfo& info, std::uint32_t bytesPerPixel) const {
  const std::size_t row = static_cast<std::size_t>(info.mWidth) * bytesPerPixel;
  if (info.mHeight < 2 || row == 0 || info.mData.size() < row * info.mHeight) return;
  for (std::size_t i = 0; i < info.mHeight / 2u; ++i) {
    std::swap_ranges(info.mData.begin() + i * row, info.mData.begin() + (i + 1) * row,
                     info.mData.begin() + (info.mHeight - 1 - i) * row);
  }
}

}  // namespace farhand
}  // namespace vuri
