#pragma once

// Decoding of downloaded picture files (PNG or JPEG, recognised by their
// signature bytes) into plain pixels that the graphics device uploads as a
// texture: rows top to bottom, no padding. Stateless; each call makes its
// own decoder.
//
// A caller that caps the size of what it decodes reads the header first
// (ReadHeader) and decodes with Decode(bytes, maxSide): both recognise the
// format in the same way, so the decoder that runs is the one for the
// header that was checked, and the cap binds that decoder too.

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

  // What a file's header declares.
  struct Header {
    ImageType mType = ImageType::UNKNOWN;
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
  };

  // The format and size that the header at the file's start declares: PNG
  // when the file begins with the PNG signature and an IHDR chunk; JPEG when
  // it begins with FF D8 and its segments, followed by their lengths, reach
  // a start-of-frame segment. Nothing for other data or a header that
  // breaks off. Bytes further on (a PNG signature inside a JPEG, say) play
  // no part.
  std::optional<Header> ReadHeader(const std::vector<std::uint8_t>& bytes) const;

  // Decodes the picture as the format that ReadHeader finds, only when its
  // declared sides are at most `maxSide`; the format's decoder refuses a
  // larger picture from the header it reads itself, before taking pixel
  // memory, and a picture of another size than declared is refused too.
  // Nothing, with a WARNING line, on any refusal or failure.
  std::optional<ImageInfo> Decode(std::vector<std::uint8_t>&& bytes, std::uint32_t maxSide) const;

  // The picture, or nothing for an unknown type (not logged) or a file its
  // decoder rejects (a WARNING line). Pictures wider or higher than 65535
  // pixels are refused.
  std::optional<ImageInfo> Decode(std::vector<std::uint8_t>&& bytes) const;
  // PNG: RGB (format RGB) or RGBA (format RGBA). Pictures wider or higher
  // than `maxSide` are refused from their header.
  std::optional<ImageInfo> DecodePNG(std::vector<std::uint8_t>&& bytes, std::uint32_t maxSide = kNoSideLimit) const;
  // JPEG: blue, green, red (format BGR). Pictures wider or higher than
  // `maxSide` are refused from their header.
  std::optional<ImageInfo> DecodeJPG(std::vector<std::uint8_t>&& bytes, std::uint32_t maxSide = kNoSideLimit) const;

  // The type for Decode(bytes): PNG when the PNG signature occurs anywhere;
  // else JPEG when the bytes begin with FF D8 or are empty; else UNKNOWN.
  ImageType GetImageType(const std::vector<std::uint8_t>& bytes) const;
  // The rows of the converter's picture as they are stored; a pixel size
  // other than 3 or 4 bytes gives an empty picture.
  ImageInfo MakeImageInfo(const PngImage& image, std::uint32_t bytesPerPixel) const;
  // Reverses the order of the rows in place.
  void FlipVertically(ImageInfo& info, std::uint32_t bytesPerPixel) const;
};

}  // namespace farhand
}  // namespace vuri
