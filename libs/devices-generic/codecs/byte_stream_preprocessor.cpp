#include "libs/devices-generic/codecs/byte_stream_preprocessor.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "base/strings/format.h"
#include "libs/devices-generic/log.h"

namespace {

using vuri::devices::generic::logging::GenericLogLevel;
using vuri::devices::generic::logging::Log;
using vuri::devices::generic::logging::MethodName;

std::uint32_t PixelCount(int width, int height) {
  return static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
}

// The pixels to convert: as many as both the picture and the input hold.
std::size_t Convertible(std::uint32_t count, std::size_t inputBytes, std::size_t inBytesPerPixel) {
  return std::min<std::size_t>(count, inputBytes / inBytesPerPixel);
}

std::uint16_t Read16(const BYTE* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void Write16To3(const BYTE* in, BYTE* out) {
  const std::uint16_t v = Read16(in);
  out[0] = static_cast<BYTE>(((v >> 10) & 31) << 3);
  out[1] = static_cast<BYTE>(((v >> 5) & 31) << 3);
  out[2] = static_cast<BYTE>((v & 31) << 3);
}

}  // namespace

ByteStreamPreprocessor::ByteStreamPreprocessor(const LoggerUnit* parent, const char* name)
    : LoggerUnit(parent, name) {}

std::vector<BYTE> ByteStreamPreprocessor::convert8bitTo24bit(const std::vector<BYTE>& indices, const int width,
                                                             const int height,
                                                             std::vector<RGBPALETTE> palette) const {
  const std::uint32_t count = PixelCount(width, height);
  std::vector<BYTE> out(static_cast<std::size_t>(count) * 3);
  const std::size_t n = Convertible(count, indices.size(), 1);
  const MethodName here(__PRETTY_FUNCTION__);
  try {
    for (std::size_t i = 0; i < n; ++i) {
      const RGBPALETTE& entry = palette.at(indices[i]);
      out[i * 3] = entry.c0;
      out[i * 3 + 1] = entry.c1;
      out[i * 3 + 2] = entry.c2;
    }
  } catch (const std::exception& e) {
    Log(GenericLogLevel::ERR,
        vuri::Format(L"%1%%2%", L"convert8bitTo24bit() create exception: ", e), here);
  } catch (...) {
    Log(GenericLogLevel::ERR, L"convert8bitTo24bit() create unhandled exception", here);
  }
  return out;
}

std::vector<BYTE> ByteStreamPreprocessor::convert8bitTo32bit(const std::vector<BYTE>& indices, const int width,
                                                             const int height,
                                                             const std::vector<RGBPALETTE>& palette) const {
  const std::uint32_t count = PixelCount(width, height);
  std::vector<BYTE> out(static_cast<std::size_t>(count) * 4);
  const std::size_t n = Convertible(count, indices.size(), 1);
  for (std::size_t i = 0; i < n; ++i) {
    // An index outside the palette stays a zero pixel rather than a read
    // past the table.
    if (indices[i] >= palette.size()) continue;
    const RGBPALETTE& entry = palette[indices[i]];
    out[i * 4] = entry.c0;
    out[i * 4 + 1] = entry.c1;
    out[i * 4 + 2] = entry.c2;
  }
  return out;
}

std::vector<BYTE> ByteStreamPreprocessor::convert16bitTo24bit(const std::vector<BYTE>& pixels, const int width,
                                                              const int height) const {
  const std::uint32_t count = PixelCount(width, height);
  std::vector<BYTE> out(static_cast<std::size_t>(count) * 3);
  const std::size_t n = Convertible(count, pixels.size(), 2);
  for (std::size_t i = 0; i < n; ++i) Write16To3(&pixels[i * 2], &out[i * 3]);
  return out;
}

std::vector<BYTE> ByteStreamPreprocessor::convert16bitTo32bit(const std::vector<BYTE>& pixels, const int width,
                                                              const int height) const {
  const std::uint32_t count = PixelCount(width, height);
  std::vector<BYTE> out(static_cast<std::size_t>(count) * 4);
  const std::size_t n = Convertible(count, pixels.size(), 2);
  for (std::size_t i = 0; i < n; ++i) Write16To3(&pixels[i * 2], &out[i * 4]);
  return out;
}

std::vector<BYTE> ByteStreamPreprocessor::convert24bitTo16bit(const std::vector<BYTE>& pixels, const int width,
                                                              const int height) const {
  const std::uint32_t count = PixelCount(width, height);
  std::vector<BYTE> out(static_cast<std::size_t>(count) * 2);
  const std::size_t n = Convertible(count, pixels.size(), 3);
  for (std::size_t i = 0; i < n; ++i) {
    const BYTE* p = &pixels[i * 3];
    const auto v = static_cast<std::uint16_t>((p[2] >> 3) << 10 | (p[1] >> 3) << 5 | (p[0] >> 3));
    out[i * 2] = static_cast<BYTE>(v);
    out[i * 2 + 1] = static_cast<BYTE>(v >> 8);
  }
  return out;
}

std::vector<BYTE> ByteStreamPreprocessor::convert24bitTo32bit(const std::vector<BYTE>& pixels, const int width,
                                                              const int height) const {
  const std::uint32_t count = PixelCount(width, height);
  std::vector<BYTE> out(static_cast<std::size_t>(count) * 4);
  const std::size_t n = Convertible(count, pixels.size(), 3);
  for (std::size_t i = 0; i < n; ++i) std::copy_n(&pixels[i * 3], 3, &out[i * 4]);
  return out;
}

int ByteStreamPreprocessor::clampToByte(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

std::uint32_t ByteStreamPreprocessor::pixelColour(const BYTE* pixel, int bytesPerPixel) {
  if (bytesPerPixel == 3) return pixel[0] | pixel[1] << 8 | static_cast<std::uint32_t>(pixel[2]) << 16;
  if (bytesPerPixel == 2) {
    const std::uint16_t v = Read16(pixel);
    return static_cast<std::uint32_t>((v & 31) << 3 | ((v >> 5) & 31) << 11 | ((v >> 10) & 31) << 19);
  }
  return 0;
}

void ByteStreamPreprocessor::extractPalette(const std::vector<BYTE>& pixels, std::size_t limit, int bytesPerPixel,
                                            ImageAnalysis& analysis) const {
  analysis.data.clear();
  analysis.palette.clear();
  limit = std::min<std::size_t>(limit, 256);  // indices are single bytes
  analysis.palette.reserve(limit);
  std::unordered_map<std::uint32_t, BYTE> index;
  index.max_load_factor(0.25f);
  index.reserve(limit);
  const std::size_t size = bytesPerPixel > 0 ? static_cast<std::size_t>(bytesPerPixel) : 1;
  const std::size_t count = pixels.size() / size;
  if (count == 0 || limit == 0) return;

  std::uint32_t run_colour = 0;
  std::size_t run_length = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t colour = pixelColour(&pixels[i * size], bytesPerPixel);
    const bool last = i + 1 == count;
    if (i != 0 && colour == run_colour && !last) {
      ++run_length;
      continue;
    }
    if (index.find(colour) == index.end()) {
      index.emplace(colour, static_cast<BYTE>(analysis.palette.size()));
      analysis.palette.push_back(colour);
      if (analysis.palette.size() >= limit) return;
    }
    if (i != 0) analysis.data.insert(analysis.data.end(), run_length, index[run_colour]);
    run_colour = colour;
    run_length = 1;
  }
  analysis.data.push_back(index[run_colour]);
}

ImageAnalysis ByteStreamPreprocessor::analyzeImage(const std::vector<BYTE>& pixels, const int width,
                                                   const int height, int bytesPerPixel, int mode) const {
  ImageAnalysis analysis;
  extractPalette(pixels, 256, bytesPerPixel, analysis);
  if (mode == 0) {
    analysis.codecType = 0;
    analysis.data = pixels;
    return analysis;
  }
  const std::size_t colours = analysis.palette.size();
  if (colours >= 1 && colours <= 255) {
    analysis.codecType = 1;
  } else if (colours == 256) {
    analysis.codecType = 4;
    analysis.data = bytesPerPixel == 2 ? convert16bitTo24bit(pixels, width, height) : pixels;
  } else {
    analysis.codecType = 1;
    analysis.data = bytesPerPixel == 2 ? pixels : convert24bitTo16bit(pixels, width, height);
  }
  return analysis;
}

void ByteStreamPreprocessor::smoothImage(std::vector<BYTE>& pixels, const int width) const {
  if (width <= 0) return;
  const long long row = 3LL * width;
  const long long length = static_cast<long long>(pixels.size());
  if (length - row < 9) return;
  BYTE* x = pixels.data();
  for (long long p = length - row - 6; p >= 3; p -= 3) {
    for (int c = 0; c < 3; ++c) {
      const int prediction = clampToByte(x[p + row + c] + x[p + 3 + c] - x[p + row + 3 + c]);
      x[p + c] = static_cast<BYTE>((x[p + c] + prediction) / 2);
    }
  }
}
