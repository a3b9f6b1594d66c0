// Fuzz target for zip archives read from memory. The first byte picks the
// name decoding and the options. Every entry is read into memory, as an
// inflated stream and as a raw stream; an entry that reads both ways must
// read the same, and the entries that read are written into a new archive
// that must read back to the same names and contents.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/codecs/exception.h"
#include "base/files/unzip.h"
#include "base/files/zip.h"
#include "tests/support/fuzz_driver.h"

namespace {

constexpr std::size_t kMaxEntries = 64;

std::string ReadAll(std::istream& in) {
  std::string text;
  char chunk[4096];
  while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
  return text;
}

// The whole entry through its inflated stream, or nothing when the stream
// cannot be made or reports damage.
bool ReadStream(vuri::UnZip& zip, const std::wstring& name, bool raw, std::string& out) {
  try {
    vuri::StreamData entry = zip.Extract(name, raw);
    FUZZ_EXPECT(entry.stream);
    out = ReadAll(*entry.stream);
    return !entry.stream->bad();
  } catch (const vuri::Exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const auto decoding = static_cast<vuri::UnZip::NameDecoding>(selector % 4);
  const int options = (selector / 4) % 2 != 0 ? vuri::UnZip::kSkipMacOsMetadata : 0;
  vuri::UnZip zip;
  zip.SetLogCallback([](const std::wstring&) {});
  try {
    if (zip.Init(data + 1, static_cast<unsigned long>(size - 1), decoding, options) != 0) return 0;
  } catch (const vuri::Exception&) {
    return 0;  // names in no encoding the reader can decode
  }
  std::uint64_t total = 0;
  (void)zip.UncompressedSize(total);

  std::map<std::wstring, std::vector<unsigned char>> contents;
  std::vector<std::wstring> names = zip.ListFiles();
  if (names.size() > kMaxEntries) names.resize(kMaxEntries);
  for (const std::wstring& name : names) {
    std::vector<unsigned char> bytes;
    const int rc = zip.Extract(bytes, name);
    std::string streamed;
    if (ReadStream(zip, name, false, streamed) && rc == 0) {
      FUZZ_EXPECT(streamed == std::string(bytes.begin(), bytes.end()));
    }
    std::string raw;
    (void)ReadStream(zip, name, true, raw);
    if (rc == 0 && !name.empty() && name.back() != L'/') contents.emplace(name, std::move(bytes));
  }
  zip.Close();

  // What read is written again and reads back the same.
  std::vector<unsigned char> archive;
  std::map<std::wstring, std::vector<unsigned char>> written;
  {
    vuri::Zip writer;
    FUZZ_EXPECT(writer.Init(archive, vuri::Zip::NameCoding::Cp1251, vuri::Zip::CompressionLevel::BestSpeed, false) ==
                0);
    for (const auto& entry : contents) {
      if (writer.HasItem(entry.first)) continue;
      try {
        if (writer.Add(entry.second, entry.first, vuri::DateTime()) == 0) written.insert(entry);
      } catch (const vuri::Exception&) {
        // a name the archive's encoding cannot carry
      }
    }
    FUZZ_EXPECT(writer.Close() == 0);
  }
  if (written.empty()) return 0;  // an archive without entries does not open
  vuri::UnZip again;
  FUZZ_EXPECT(again.Init(archive, vuri::UnZip::NameDecoding::Cp1251, 0) == 0);
  for (const auto& entry : written) {
    std::vector<unsigned char> bytes;
    FUZZ_EXPECT(again.Extract(bytes, entry.first) == 0 && bytes == entry.second);
  }
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (int level : {0, 9}) {
    std::vector<unsigned char> archive;
    vuri::Zip zip;
    zip.Init(archive, vuri::Zip::NameCoding::Cp866, static_cast<vuri::Zip::CompressionLevel>(level), level == 9);
    const std::string text = "line of text, line of text, line of text\n";
    zip.Add(std::vector<unsigned char>(text.begin(), text.end()), L"Папка/отчёт.txt", vuri::DateTime());
    zip.Add(std::vector<unsigned char>(5000, 'z'), L"big.bin", vuri::DateTime());
    zip.Add(std::vector<unsigned char>(), L"empty", vuri::DateTime());
    zip.AddEmptyDir(L"folder", vuri::DateTime());
    zip.Add(std::vector<unsigned char>{'m'}, L"__MACOSX/meta", vuri::DateTime());
    zip.Close();
    seeds.push_back(std::string(1, static_cast<char>(level == 9 ? 4 : 0)) + std::string(archive.begin(), archive.end()));
  }
  return seeds;
}

std::vector<std::string> Tokens() {
  return {std::string("PK\x03\x04", 4), std::string("PK\x01\x02", 4), std::string("PK\x05\x06", 4),
          std::string("PK\x06\x06", 4), std::string("PK\x06\x07", 4), std::string("\xff\xff\xff\xff", 4),
          std::string("\x00\x00", 2), std::string("\x08\x00", 2), std::string("\x0c\x00", 2), "../", "/"};
}

}  // namespace fuzz
