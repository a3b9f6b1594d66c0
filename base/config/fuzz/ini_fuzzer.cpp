// Fuzz target for ini files. The first byte picks how the text is read:
// detected, or in a given encoding. A text that reads is written back by
// the parser to a file and must read back to the same keys and values.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/optional.hpp>

#include "base/codecs/exception.h"
#include "base/config/ini_parser.h"
#include "tests/support/fuzz_driver.h"

namespace {

namespace fs = boost::filesystem;

// One line per key: "section" NUL "key" NUL "value". Sections without keys
// are left out: the last one of a file does not survive a read. A key with
// a dot in its name is listed without its value, which a full key reaches
// only through resolution, and resolution depends on the sections without
// keys.
std::wstring Model(const vuri::IniParser& ini) {
  std::vector<std::wstring> sections{L""};
  ini.SectionsList(sections);
  std::wstring out;
  for (const std::wstring& section : sections) {
    std::vector<std::wstring> keys;
    ini.SectionValuesList(section, keys);
    if (section.empty()) {
      // The empty name lists the section names after its own keys.
      std::vector<std::wstring> named;
      keys.resize(keys.size() - ini.SectionsList(named));
    }
    for (const std::wstring& key : keys) {
      out += section + L'\0' + key;
      if (key.find(L'.') == std::wstring::npos) {
        out += L'\0' + ini.ValueString(section.empty() ? key : section + L"." + key, L"<none>");
      }
      out += L'\n';
    }
  }
  return out;
}

// The file the parser writes, unique to the process and removed at its end.
class ScratchFile {
 public:
  ScratchFile() {
    const fs::path shm("/dev/shm");
    const fs::path folder = fs::is_directory(shm) ? shm : fs::temp_directory_path();
    path_ = folder / ("kovu-ini-fuzz-" + std::to_string(::getpid()) + ".ini");
  }
  ~ScratchFile() {
    boost::system::error_code error;
    fs::remove(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const ScratchFile scratch;

const fs::path& Scratch() { return scratch.path(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  boost::optional<vuri::Encoding::Type> encoding;
  switch (selector % 4) {
    case 1:
      encoding = vuri::Encoding::UTF8;
      break;
    case 2:
      encoding = vuri::Encoding::CP1251;
      break;
    case 3:
      encoding = vuri::Encoding::UTF16LE;
      break;
    default:
      break;
  }
  std::wstring model;
  try {
    std::istringstream stream(text);
    vuri::IniParser ini(stream, encoding);
    model = Model(ini);
  } catch (const vuri::Exception&) {
    return 0;
  }
  if (encoding) return 0;
  // The library's UTF-8 writer drops U+FEFF by design: text holding it
  // cannot come back the same.
  if (model.find(L'\uFEFF') != std::wstring::npos) return 0;

  // Detected text that reads: the parser over a file writes it back in
  // UTF-8, and what it wrote reads back to the same model.
  try {
    {
      std::ofstream(Scratch().string(), std::ios::binary | std::ios::trunc) << text;
    }
    vuri::IniParser file(Scratch().wstring(), vuri::Encoding::UTF8, false);
    FUZZ_EXPECT(Model(file) == model);
    file.WriteChanges();
    vuri::IniParser again(Scratch().wstring(), false);
    FUZZ_EXPECT(Model(again) == model);
  } catch (const vuri::Exception&) {
    FUZZ_EXPECT(!"the written file reads back");
  }
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  using namespace std::string_literals;
  return {
      "\x00top=1\n[Section]\nkey = value ; not a comment\n# comment\n; comment\n[A.B]\nC=1\n[A]\nB.C=2\n"s,
      "\x00\xEF\xBB\xBF[\xD0\xAF\xD0\xB4\xD1\x80\xD0\xBE]\r\n\xD0\xBA=\xD0\xB7\r\n[Empty]\n[Last]\nk=\n"s,
      "\x00[s]\nk=caf\xE9\nx=a=b\n"s,
      "\x01[s] tail\n  k  =  'a\\'b\"  \n"s,
      "\x02[\xCF\xF0\xE8]\n\xEA=\xE7\n"s,
      "\x03[\x00s\x00]\x00\n\x00k\x00=\x00v\x00\n\x00"s,
      "\x00[s]\na=1\na=2\n"s,
      "\x00=1\n[s\n"s,
  };
}

std::vector<std::string> Tokens() {
  return {"\n", "\r\n", "[", "]", "=", ".", "#", ";", " ", "\xEF\xBB\xBF", "\xD0\xB4", "\xE9", "\t"};
}

}  // namespace fuzz
