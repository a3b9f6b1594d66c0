#pragma once

// Decoding of downloaded picture files (PNG or JPEG, recognised by their
// signature bytes) into plain pixels that the graphics device uploads as a
// texture: rows top to bottom, no padding. Stateless; each call makes its
// own decoder.

#include <cstdint>
#include <optional>
#include <vector>

#include "libs/devices-generic/codecs/png_converter.h"
#include "libs/devices-generic/codecs/texture_format.h"

namespace vuri {
namespace farhand {

struct ImageInfo {
  std::uint16_t mWidth = 0;
  std::uint16_t mHeight = 0;
  TextureFormat mFormat = TextureFormat::RGBA;
  // mWidth x mHeight x bytes per pixel.
  std::vector<std::uint8_t> mData;
};

class ImageDecoder {
 public:
  enum class ImageType { PNG = 0, JPEG = 1, UNKNOWN = 2 };

  // The picture, or nothing for an unknown type (not logged) or a file its
  // decoder rejects (a WARNING line). Pictures wider or higher than 65535
  // pixels are refused.
  std::optional<ImageInfo> Decode(std::vector<std::uint8_t>&& bytes) const;
  // PNG: RGB (format RGB) or RGBA (format RGBA).
  std::optional<ImageInfo> DecodePNG(std::vector<std::uint8_t>&& bytes) const;
  // JPEG: blue, green, red (format BGR).
  std::optional<ImageInfo> DecodeJPG(std::vector<std::uint8_t>&& bytes) const;

  // PNG when the PNG signature occurs anywhere; else JPEG when the bytes
  // begin with FF D8 or are empty; else UNKNOWN.
  ImageType GetImageType(const std::vector<std::uint8_t>& bytes) const;
  // The rows of the converter's picture as they are stored; a pixel size
  // other than 3 or 4 bytes gives an empty picture.
  ImageInfo MakeImageInfo(const PngImage& image, std::uint32_t bytesPerPixel) const;
  // Reverses the order of the rows in place.
  void FlipVertically(ImageInfo& info, std::uint32_t bytesPerPixel) const;
};

}  // namespace farhand
}  // namespace vuri
