// Helper of the interop checks of the values' text and binary forms.
// Without arguments: reads one UTF-8 document per line from stdin and
// writes, per line, the compact UTF-8 text of the value read, or "ERR" and
// the report when the reader refused it.
// With "bin": reads lines "<form> <hex of a UTF-8 text>" (form: bytes, raw,
// cp1251, utf8) and writes the hexadecimal binary form of each text; also
// "flags <hex of the decimal word>" for three-state flags and
// "sort <o> <l> <narrow 0|1> <hex of the name>" for a sort list entry.

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "base/codecs/encoding.h"
#include "base/values/any_value.h"
#include "base/values/small_value_serialization.h"
#include "base/values/string_serialization.h"

namespace {

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

int BinaryForms() {
  using namespace vuri::bs;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream fields(line);
    std::string form, hex;
    vuri::dbi::ColumnSortParameters entry;
    int narrow = 0;
    fields >> form;
    if (form == "sort") fields >> entry.o >> entry.l >> narrow;
    fields >> hex;
    const std::string utf8 = FromHex(hex);
    std::wstring wide;
    vuri::StlContainerAllocator<std::wstring> a(wide);
    vuri::DecodeString<vuri::Encoding::UTF8>(a, utf8.data(), utf8.size(), vuri::ExceptionThrowPolicy{});
    MemoryStream out;
    if (form == "flags") {
      vuri::TriFlags flags;
      flags.SetWord(std::stoull(utf8));
      BinarySerialization<vuri::TriFlags>::ImplSerialize(out, flags, false);
    } else if (form == "sort") {
      entry.n = wide;
      BinarySerialization<vuri::dbi::ColumnSortParameters>::ImplSerialize(out, entry, narrow != 0);
    } else if (form == "bytes") {
      BinarySerialization<std::string>::ImplSerialize(out, utf8, false);
    } else if (form == "raw") {
      BinarySerialization<std::wstring>::ImplSerialize(out, wide, false);
    } else {
      detail::WriteNarrowText(out, wide, form == "utf8");
    }
    std::cout << ToHex(out.Buffer()) << '\n';
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc > 1 && std::strcmp(argv[1], "bin") == 0) return BinaryForms();
  std::string line;
  while (std::getline(std::cin, line)) {
    vuri::AnyValue value;
    std::wstring report;
    try {
      if (value.FromString(line, vuri::Encoding::UTF8, [&](const std::wstring& m) { report = m; }) ==
          vuri::AnyValue::NPOS) {
        std::cout << "ERR\n";
        continue;
      }
      std::cout << value << '\n';
    } catch (const vuri::Exception& e) {
      std::cout << "ERR " << e.what() << '\n';
    }
  }
  return 0;
}
