// Prints the os-release fields named on the command line, as read from the
// file given first: "KEY=value" for a field that is there, "KEY" alone for
// one that is not. Values are written as they are, one per line.
#include <fstream>
#include <iostream>
#include <sstream>

#include "libs/platform-utils/operation_system_qualifier.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: os_release_probe FILE KEY...\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  for (int i = 2; i < argc; ++i) {
    const auto value = platform_utils::OsReleaseField(text.str(), argv[i]);
    std::cout << argv[i];
    if (value) std::cout << '=' << *value;
    std::cout << '\n';
  }
  return 0;
}
