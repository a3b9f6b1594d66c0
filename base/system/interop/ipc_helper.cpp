// Holds a named mutex for a Python check: "lock <name>" takes the mutex,
// prints "locked" and keeps it until its standard input ends.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "base/system/named_mutex.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "lock") != 0) {
    std::fprintf(stderr, "usage: %s lock <name>\n", argv[0]);
    return 2;
  }
  const std::string name = argv[2];
  vuri::NamedMutex held(std::wstring(name.begin(), name.end()));
  std::cout << "locked" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
