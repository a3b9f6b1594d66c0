// Reads one request per line from stdin and prints one answer per line:
//   d <16 hex digits>   the double with these bits, as Stringify writes it
//   f <8 hex digits>    the float with these bits, as Stringify writes it
//   p <text>            the text parsed by the view's to_double, as 16 hex
//                       digits of the double's bits, or "-" when refused
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "base/strings/stringify.h"
#include "base/strings/string_view.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.size() < 2) return 2;
    const std::string arg = line.substr(2);
    std::string out;
    if (line[0] == 'd') {
      const uint64_t bits = std::stoull(arg, nullptr, 16);
      double value;
      std::memcpy(&value, &bits, sizeof(value));
      out = vuri::ToBinaryString(value);
      // The wide form must say the same.
      const std::wstring wide = vuri::ToWString(value);
      if (std::string(wide.begin(), wide.end()) != out) out += " (wide differs)";
    } else if (line[0] == 'f') {
      const uint32_t bits = static_cast<uint32_t>(std::stoul(arg, nullptr, 16));
      float value;
      std::memcpy(&value, &bits, sizeof(value));
      out = vuri::ToBinaryString(value);
    } else if (line[0] == 'p') {
      const auto parsed = vuri::BinaryStringView(arg).try_parse_as_double();
      if (parsed) {
        uint64_t bits;
        std::memcpy(&bits, &*parsed, sizeof(bits));
        char hex[17];
        std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(bits));
        out = hex;
      } else {
        out = "-";
      }
    } else {
      return 2;
    }
    std::cout << out << '\n';
  }
  return 0;
}
