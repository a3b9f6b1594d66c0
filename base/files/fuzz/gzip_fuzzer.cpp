// Fuzz target for zlib and gzip data. The first byte picks the form: a
// zlib buffer, a gzip stream, or plain data that goes through the gzip
// compressor stream. Whatever decodes is encoded again and must decode to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <boost/iostreams/filter/gzip.hpp>

#include "base/codecs/exception.h"
#include "base/files/gzip.h"
#include "tests/support/fuzz_driver.h"

namespace {

using vuri::gz::CompressionDirection;
using vuri::gz::CompressionManager;
using vuri::gz::StreamDirection;

std::string ReadAll(std::istream& in) {
  std::string text;
  char chunk[4096];
  while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
  return text;
}

// The gzip form of `data` through the output compressor.
std::string GzipOf(const std::string& data, int level) {
  std::ostringstream target;
  {
    CompressionManager<StreamDirection::Output, CompressionDirection::Compress> manager(target, {level});
    manager.Data().write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  return target.str();
}

// Inflates a gzip stream; false when it reports damage.
bool Gunzip(const std::string& gzip, std::string& out) {
  std::istringstream source(gzip);
  CompressionManager<StreamDirection::Input, CompressionDirection::Decompress> manager(source, {});
  try {
    out = ReadAll(manager.Data());
  } catch (const boost::iostreams::gzip_error&) {
    return false;
  } catch (const boost::iostreams::zlib_error&) {
    return false;
  }
  return !manager.Data().bad();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int level = (selector / 3) % 3;
  switch (selector % 3) {
    case 0: {
      std::string plain;
      try {
        plain = vuri::gz::Decompress(input);
      } catch (const vuri::Exception&) {
        return 0;
      }
      const auto zlib_level = static_cast<vuri::Zip::CompressionLevel>(level == 0 ? -1 : level == 1 ? 1 : 9);
      FUZZ_EXPECT(vuri::gz::Decompress(vuri::gz::Compress(plain, zlib_level)) == plain);
      std::vector<char> raw(vuri::gz::CompressMaxSize(plain.size()));
      const std::size_t used = vuri::gz::Compress(raw.data(), plain.data(), plain.size());
      FUZZ_EXPECT(vuri::gz::Decompress(std::string(raw.data(), used)) == plain);
      break;
    }
    case 1: {
      std::string plain;
      if (!Gunzip(input, plain)) return 0;
      std::string back;
      FUZZ_EXPECT(Gunzip(GzipOf(plain, level), back) && back == plain);
      break;
    }
    case 2: {
      std::string back;
      FUZZ_EXPECT(Gunzip(GzipOf(input, level), back) && back == input);
      break;
    }
  }
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  const std::string text = "Журнал: строка текста, line of text, line of text\n";
  std::string repeated;
  for (int i = 0; i < 40; ++i) repeated += text;
  return {
      std::string(1, '\0') + vuri::gz::Compress(repeated, vuri::Zip::CompressionLevel::BestCompression),
      std::string(1, '\3') + vuri::gz::Compress(text, vuri::Zip::CompressionLevel::NoCompression),
      std::string(1, '\1') + GzipOf(repeated, 2),
      std::string(1, '\4') + GzipOf(text, 0) + GzipOf(text, 1),
      std::string(1, '\2') + text,
  };
}

std::vector<std::string> Tokens() {
  return {std::string("\x78\x9c", 2), std::string("\x78\xda", 2), std::string("\x1f\x8b\x08", 3),
          std::string("\x1f\x8b\x08\x08", 4), std::string("\x00\x00\xff\xff", 4), std::string("\x03\x00", 2),
          std::string("\xff\xff\xff\xff", 4)};
}

}  // namespace fuzz
