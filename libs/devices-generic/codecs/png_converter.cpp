#include "libs/devices-generic/codecs/png_converter.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

#include "libs/devices-generic/log.h"

namespace {

using vuri::devices::generic::logging::GenericLogLevel;
using vuri::devices::generic::logging::Log;
using vuri::devices::generic::logging::MethodName;

constexpr std::size_t kSignatureSize = 8;
// The gamma constants are single-precision values widened to double.
constexpr double kDefaultFileGamma = static_cast<double>(0.45455f);
constexpr double kScreenGamma = static_cast<double>(2.2f);

struct MemoryReader {
  const BYTE* data;
  std::size_t size;
  std::size_t position;
};

// libpng's own handlers print to the standard error stream; failures are
// reported by the null result instead.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > reader->size - reader->position) png_error(png, "read past the end of the PNG data");
  std::memcpy(out, reader->data + reader->position, length);
  reader->position += length;
}

// libpng reports errors by longjmp; nothing with a destructor may live in
// the frame that calls setjmp, so the decode runs in this plain function.
bool Decode(png_structp png, png_infop info, MemoryReader* reader, std::uint32_t max_side, PngImage* image,
            BYTE** pixels, png_bytep** rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, ReadFromMemory);
  png_set_sig_bytes(png, kSignatureSize);
  png_read_info(png, info);

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colour = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
  // Refused from the header, before any row or pixel memory is taken.
  if (!DecodedPixelsAllowed(width, height, max_side)) png_error(png, "picture too large");
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_PALETTE && depth <= 8) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  double file_gamma = 0;
  if (!png_get_gAMA(png, info, &file_gamma)) file_gamma = kDefaultFileGamma;
  png_set_gamma(png, kScreenGamma, file_gamma);
  png_read_update_info(png, info);
  png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);

  const png_size_t row_bytes = png_get_rowbytes(png, info);
  const std::uint64_t total = static_cast<std::uint64_t>(row_bytes) * height;
  // The pixel count is a 32-bit number for the users of the picture.
  if (width == 0 || height == 0 || total > UINT32_MAX) png_error(png, "picture too large");
  image->width = static_cast<std::int32_t>(width);
  image->height = static_cast<std::int32_t>(height);
  image->colourType = colour;
  image->bitsPerPixel = static_cast<std::int32_t>(row_bytes / width * 8);

  *pixels = new (std::nothrow) BYTE[total];
  if (*pixels == nullptr) png_error(png, "out of memory");
  *rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * height));
  for (png_uint_32 i = 0; i < height; ++i) {
    (*rows)[i] = *pixels + static_cast<std::size_t>(height - 1 - i) * row_bytes;
  }
  png_read_image(png, *rows);
  return true;
}

}  // namespace

PngConverter::PngConverter(LoggerUnit* parent, const char* name, std::uint32_t maxSide)
    : LoggerUnit(parent, name), mMaxSide(maxSide) {
  Log(GenericLogLevel::INFO, L"CONSTRUCTOR", MethodName(__PRETTY_FUNCTION__));
}

PngImage PngConverter::convert(const BYTE* bytes, std::int32_t size) {
  PngImage image;
  if (bytes == nullptr || size < static_cast<std::int32_t>(kSignatureSize)) return image;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) return image;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return image;
  }
  MemoryReader reader{bytes, static_cast<std::size_t>(size), kSignatureSize};
  BYTE* pixels = nullptr;
  png_bytep* rows = nullptr;
  const bool decoded = Decode(png, info, &reader, mMaxSide, &image, &pixels, &rows);
  if (rows != nullptr) png_free(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!decoded) {
    delete[] pixels;
    return PngImage();
  }
  image.pixels = pixels;
  return image;
}
