// Test helper for the ini interop check. Texts travel as hex of their UTF-8
// bytes, one field per column, so that any character survives the pipe.
//   ini_probe read <file>                   prints "<section> <key> <value>" per key
//   ini_probe write <file> utf8|cp1251      reads such lines and writes the file
#include <iostream>
#include <sstream>
#include <string>

#include "base/codecs/encoding.h"
#include "base/config/ini_parser.h"

namespace {

std::string Hex(const std::wstring& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string bytes = vuri::EncodeString(text, vuri::Encoding::UTF8);
  std::string out = "-";  // keeps empty fields visible
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::wstring Unhex(const std::string& field) {
  std::string bytes;
  for (std::size_t i = 1; i + 1 < field.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(field.substr(i, 2), nullptr, 16));
  }
  return vuri::DecodeString(bytes, vuri::Encoding::UTF8);
}

std::wstring Wide(const char* path) { return vuri::DecodeString(std::string(path), vuri::Encoding::UTF8); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    return 2;
  }
  const std::string command = argv[1];
  try {
    if (command == "read") {
      vuri::IniParser ini(Wide(argv[2]), false);
      std::vector<std::wstring> sections;
      ini.SectionsList(sections);
      for (const std::wstring& section : sections) {
        std::vector<std::wstring> keys;
        ini.SectionValuesList(section, keys);
        for (const std::wstring& key : keys) {
          // Keys hold no dots here, so the last-dot split is exact.
          std::cout << Hex(section) << ' ' << Hex(key) << ' '
                    << Hex(ini.ValueString(section + L"." + key)) << '\n';
        }
      }
      return 0;
    }
    if (command == "write" && argc == 4) {
      const vuri::Encoding::Type encoding =
          std::string(argv[3]) == "cp1251" ? vuri::Encoding::CP1251 : vuri::Encoding::UTF8;
      vuri::IniParser ini(Wide(argv[2]), encoding, false);
      std::string line;
      while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string section, key, value;
        fields >> section >> key >> value;
        if (!ini.SetValue(Unhex(section) + L"." + Unhex(key), Unhex(value))) {
          std::cout << "refused " << line << '\n';
        }
      }
      ini.WriteChanges();
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << '\n';
    return 1;
  }
  return 2;
}
