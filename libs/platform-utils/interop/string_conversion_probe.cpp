// Converts each line of standard input and prints the result on one line:
//   "8 <hex bytes>"       -> the wide characters of StringToWString, as
//                            signed decimal numbers separated by blanks
//   "16 <decimal units>"  -> the bytes of WStringToString in hex
#include <iostream>
#include <sstream>
#include <string>

#include "libs/platform-utils/string_converter.h"

int main() {
  StringConverterMinGW converter(nullptr, "StringConverterMinGW");
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "8") {
      std::string hex;
      in >> hex;
      std::string bytes;
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      }
      const std::wstring wide = converter.StringToWString(bytes);
      for (std::size_t i = 0; i < wide.size(); ++i) std::cout << (i ? " " : "") << static_cast<long>(wide[i]);
    } else if (kind == "16") {
      std::wstring wide;
      long unit = 0;
      while (in >> unit) wide.push_back(static_cast<wchar_t>(unit));
      static const char digits[] = "0123456789abcdef";
      for (unsigned char c : converter.WStringToString(wide)) std::cout << digits[c >> 4] << digits[c & 15];
    }
    std::cout << '\n';
  }
  return 0;
}
