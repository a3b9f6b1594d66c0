// Runs one codec operation on a file, for the interop checks:
//   devices_codecs_probe compress <in> <out>
//   devices_codecs_probe decompress <in> <out>
//   devices_codecs_probe decode-image <in> <out>
// decode-image writes width and height (16-bit little-endian each), the
// texture format (one byte) and the pixels.
// Exits 0 on success, 1 when the operation fails, 2 on bad usage or I/O.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "libs/devices-generic/codecs/compression.h"
#include "libs/devices-generic/codecs/image_decoder.h"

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
    std::fprintf(stderr, "usage: %s compress|decompress|decode-image <in> <out>\n", argv[0]);
    return 2;
  }
  std::vector<std::uint8_t> input;
  if (!ReadFile(argv[2], input)) return 2;
  vuri::farhand::ZlibCompression compression(7);
  std::optional<std::vector<std::uint8_t>> result;
  if (std::strcmp(argv[1], "compress") == 0) {
    result = compression.Compress(input);
  } else if (std::strcmp(argv[1], "decompress") == 0) {
    result = compression.Decompress(input);
  } else if (std::strcmp(argv[1], "decode-image") == 0) {
    const auto image = vuri::farhand::ImageDecoder().Decode(std::move(input));
    if (!image) return 1;
    std::vector<std::uint8_t> out = {
        static_cast<std::uint8_t>(image->mWidth), static_cast<std::uint8_t>(image->mWidth >> 8),
        static_cast<std::uint8_t>(image->mHeight), static_cast<std::uint8_t>(image->mHeight >> 8),
        static_cast<std::uint8_t>(image->mFormat)};
    out.insert(out.end(), image->mData.begin(), image->mData.end());
    result = std::move(out);
  } else {
    return 2;
  }
  if (!result) return 1;
  return WriteFile(argv[3], *result) ? 0 : 2;
}
