// Runs one codec operation on a file, for the interop checks:
//   devices_codecs_probe compress <in> <out>
//   devices_codecs_probe decompress <in> <out>
//   devices_codecs_probe decode-image <in> <out>
//   devices_codecs_probe decode-image-capped <in> <out>
//   devices_codecs_probe encode-jpeg <in> <out>
// encode-jpeg reads width and height (16-bit little-endian each) and RGB
// pixels and writes a JPEG file at quality 90.
// decode-image writes width and height (16-bit little-endian each), the
// texture format (one byte) and the pixels; decode-image-capped the same for
// a picture of at most 1024 pixels a side, read as the format of its header.
// Exits 0 on success, 1 when the operation fails, 2 on bad usage or I/O.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/log/fake_log_environment.h"
#include "libs/devices-generic/codecs/compression.h"
#include "libs/devices-generic/codecs/image_decoder.h"
#include "libs/devices-generic/codecs/jpeg_codec.h"

namespace {

bool ReadFile(const char* path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const char* path, const std::vector<std::uint8_t>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s compress|decompress|decode-image|decode-image-capped|encode-jpeg <in> <out>\n",
                 argv[0]);
    return 2;
  }
  // Log lines stay in memory: the probe writes no log files.
  vuri::log::testing::LogTestEnvironment log;
  std::vector<std::uint8_t> input;
  if (!ReadFile(argv[2], input)) return 2;
  vuri::farhand::ZlibCompression compression(7);
  std::optional<std::vector<std::uint8_t>> result;
  if (std::strcmp(argv[1], "compress") == 0) {
    result = compression.Compress(input);
  } else if (std::strcmp(argv[1], "decompress") == 0) {
    result = compression.Decompress(input);
  } else if (std::strcmp(argv[1], "decode-image") == 0 || std::strcmp(argv[1], "decode-image-capped") == 0) {
    const vuri::farhand::ImageDecoder decoder;
    const auto image = std::strcmp(argv[1], "decode-image") == 0 ? decoder.Decode(std::move(input))
                                                                 : decoder.Decode(std::move(input), 1024);
    if (!image) return 1;
    std::vector<std::uint8_t> out = {
        static_cast<std::uint8_t>(image->mWidth), static_cast<std::uint8_t>(image->mWidth >> 8),
        static_cast<std::uint8_t>(image->mHeight), static_cast<std::uint8_t>(image->mHeight >> 8),
        static_cast<std::uint8_t>(image->mFormat)};
    out.insert(out.end(), image->mData.begin(), image->mData.end());
    result = std::move(out);
  } else if (std::strcmp(argv[1], "encode-jpeg") == 0) {
    if (input.size() < 4) return 2;
    const int width = input[0] | input[1] << 8;
    const int height = input[2] | input[3] << 8;
    std::vector<BYTE> pixels(input.begin() + 4, input.end());
    bool ok = false;
    JpegEncoder encoder(nullptr, "JpegEncoder");
    std::vector<BYTE> jpeg = encoder.encode(pixels, width, height, 90, ok);
    if (!ok) return 1;
    result = std::move(jpeg);
  } else {
    return 2;
  }
  if (!result) return 1;
  return WriteFile(argv[3], *result) ? 0 : 2;
}
