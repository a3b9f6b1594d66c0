// Reads one JSON document per input line, copies it with Reader2Writer
// through the JSON adapter and prints the copy on one line; a document the
// adapter cannot parse prints "error".
#include <iostream>
#include <string>

#include "base/codecs/exception.h"
#include "base/serialization/fake_json_object.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    try {
      vuri::testing::JsonObjectReader reader(line);
      vuri::testing::JsonObjectWriter writer;
      vuri::Reader2Writer(reader, writer);
      std::cout << writer.Text() << '\n';
    } catch (const vuri::Exception&) {
      std::cout << "error\n";
    }
  }
  return 0;
}
