// Helper of the interop checks of the values' text form: reads one UTF-8
// document per line from stdin and writes, per line, the compact UTF-8 text
// of the value read, or "ERR" and the report when the reader refused it.

#include <iostream>
#include <string>

#include "base/values/any_value.h"

int main() {
  std::ios::sync_with_stdio(false);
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
