// Reads commands from stdin, one per line (UTF-8), and writes one answer line
// per command, for the interop checks of the field values:
//   uuid <text>         the text of a UUID field given <text>
//   sort-text <array>   a text-array field sorted, as array text
//   sort-uuid <array>   a UUID-array field sorted, as array text
// A refused input answers "ERR <message>".
#include <iostream>
#include <string>

#include "base/codecs/encoding.h"
#include "base/fields/field_values.h"

namespace {

std::wstring FromUtf8(const std::string& s) { return vuri::DecodeString(s, vuri::Encoding::UTF8); }
std::string ToUtf8(const std::wstring& s) { return vuri::EncodeString(s, vuri::Encoding::UTF8); }

template <class T>
std::wstring Sorted(const std::wstring& text) {
  vuri::FieldValue<T> field(false);
  field.FromString(text);
  field.Sort(false);
  return field.ToString();
}

std::wstring Answer(const std::string& command, const std::wstring& argument) {
  if (command == "uuid") {
    vuri::FieldValue<boost::uuids::uuid> field(false);
    field.FromString(argument);
    return field.ToString();
  }
  if (command == "sort-text") return Sorted<vuri::OptArray<std::wstring>>(argument);
  if (command == "sort-uuid") return Sorted<vuri::OptArray<boost::uuids::uuid>>(argument);
  return L"ERR unknown command";
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::wstring argument = space == std::string::npos ? std::wstring() : FromUtf8(line.substr(space + 1));
    std::wstring answer;
    try {
      answer = Answer(command, argument);
    } catch (const vuri::Exception& e) {
      answer = L"ERR " + e.ErrorMessage();
    }
    std::cout << ToUtf8(answer) << '\n' << std::flush;
  }
  return 0;
}
