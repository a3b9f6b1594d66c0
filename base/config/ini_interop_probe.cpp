// Test helper for the ini interop check. Texts travel as hex of their UTF-8
// bytes, one field per column, so that any character survives the pipe.
//   ini_probe read <file>...   prints "<file number> <section> <key> <value>" per
//                              key, files numbered from 0
//   ini_probe write            reads "<file> utf8|cp1251 <section> <key> <value>"
//                              lines and writes each file named
#include <iostream>
#include <memory>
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
  if (argc < 2) {
    return 2;
  }
  const std::string command = argv[1];
  try {
    if (command == "read") {
      for (int file = 2; file < argc; ++file) {
        vuri::IniParser ini(Wide(argv[file]), false);
        std::vector<std::wstring> sections;
        ini.SectionsList(sections);
        for (const std::wstring& section : sections) {
          std::vector<std::wstring> keys;
          ini.SectionValuesList(section, keys);
          for (const std::wstring& key : keys) {
            // Keys hold no dots here, so the last-dot split is exact.
            std::cout << file - 2 << ' ' << Hex(section) << ' ' << Hex(key) << ' '
                      << Hex(ini.ValueString(section + L"." + key)) << '\n';
          }
        }
      }
      return 0;
    }
    if (command == "write") {
      std::vector<std::pair<std::string, std::unique_ptr<vuri::IniParser>>> files;
      std::string line;
      while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string path, encoding_name, section, key, value;
        fields >> path >> encoding_name >> section >> key >> value;
        if (files.empty() || files.back().first != path) {
          const vuri::Encoding::Type encoding =
              encoding_name == "cp1251" ? vuri::Encoding::CP1251 : vuri::Encoding::UTF8;
          files.emplace_back(path,
                             std::make_unique<vuri::IniParser>(Unhex(path), encoding, false));
        }
        if (!files.back().second->SetValue(Unhex(section) + L"." + Unhex(key), Unhex(value))) {
          std::cout << "refused " << line << '\n';
        }
      }
      for (auto& file : files) {
        file.second->WriteChanges();
      }
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << '\n';
    return 1;
  }
  return 2;
}
