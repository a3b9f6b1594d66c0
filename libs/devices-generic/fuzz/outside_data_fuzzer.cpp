// Decoders of outside data: the compressed form of byte buffers (from the
// peer), downloaded pictures, region packets, and the method-name scan. The
// first byte chooses the decoder, the rest is its input.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/log/fake_log_environment.h"
#include "libs/devices-generic/codecs/codec_image_region.h"
#include "libs/devices-generic/codecs/compression.h"
#include "libs/devices-generic/codecs/image_decoder.h"
#include "libs/devices-generic/method_name.h"
#include "tests/support/fuzz_driver.h"

namespace {

std::string Compressed(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(8 + size, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(static_cast<std::uint64_t>(text.size()) >> (8 * i));
  compress2(reinterpret_cast<Bytef*>(&out[8]), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 7);
  out.resize(8 + size);
  return out;
}

void AppendChunk(std::string& out, const char* type, const std::string& body) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(body.size() >> shift);
  const std::string typed = std::string(type, 4) + body;
  out += typed;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(crc >> shift);
}

// A 2 x 2 RGB PNG, so that mutations reach inside the PNG decoder.
std::string SmallPng() {
  std::string png = "\x89PNG\r\n\x1a\n";
  AppendChunk(png, "IHDR", std::string("\0\0\0\x02\0\0\0\x02\x08\x02\0\0\0", 13));
  const std::string rows = std::string("\0\x01\x02\x03\x04\x05\x06\0\x07\x08\x09\x0a\x0b\x0c", 14);
  AppendChunk(png, "IDAT", Compressed(rows).substr(8));
  AppendChunk(png, "IEND", "");
  return png;
}

}  // namespace

namespace fuzz {

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  seeds.push_back(std::string(1, '\0') + Compressed("hello hello hello"));
  seeds.push_back(std::string(1, '\1') + SmallPng());
  seeds.push_back(std::string(1, '\1') + "\xff\xd8\xff\xe0");
  CodecImageRegion codec(nullptr, "CodecImageRegion");
  const std::vector<BYTE> pixels = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6};
  const std::vector<BYTE> packet = codec.encodeImage(pixels, 2, 2, 80, 24);
  seeds.push_back(std::string(1, '\2') + std::string(packet.begin(), packet.end()));
  seeds.push_back("\3void vuri::farhand::ConnectionList<T>::Emit(A&& ...) const [with T = int]");
  seeds.push_back("\3vuri::farhand::AppController::Start()::<lambda(int)>");
  return seeds;
}

std::vector<std::string> Tokens() { return {"::", "<", ">", "(", ")", "[", "]", " ", "IDAT", "IHDR", "\xff\xd8"}; }

}  // namespace fuzz

// Lives for the whole run; a global (not a function-local static that the
// optimiser may drop) so that the leak checker sees it as reachable.
vuri::log::testing::LogTestEnvironment* g_log_environment = nullptr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!g_log_environment) {
    g_log_environment = new vuri::log::testing::LogTestEnvironment();
    g_log_environment->settings->SetLevel(L"выключен");
    vuri::log::NotifyLogSettingsChanged();
  }
  if (size == 0) return 0;
  std::vector<std::uint8_t> input(data + 1, data + size);
  switch (data[0] % 4) {
    case 0: {
      vuri::farhand::ZlibCompression compression(7, vuri::farhand::ZlibCompression::kFileBlockMaxOutputSize);
      const auto out = compression.Decompress(input);
      if (out && out->size() > vuri::farhand::ZlibCompression::kFileBlockMaxOutputSize) __builtin_trap();
      break;
    }
    case 1: {
      const auto image = vuri::farhand::ImageDecoder().Decode(std::move(input));
      if (image && image->mData.size() != static_cast<std::size_t>(image->mWidth) * image->mHeight *
                                              (image->mFormat == vuri::farhand::TextureFormat::RGBA ? 4 : 3)) {
        __builtin_trap();
      }
      break;
    }
    case 2: {
      CodecImageRegion codec(nullptr, "CodecImageRegion");
      codec.decodeImage(input);
      codec.decodeImageToBmp(input);
      break;
    }
    default: {
      const std::string text(input.begin(), input.end());
      const vuri::devices::generic::logging::MethodName name(text.c_str());
      try {
        name.ToString();
      } catch (...) {
        __builtin_trap();
      }
      break;
    }
  }
  return 0;
}
