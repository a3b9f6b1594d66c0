// Prints the user's desktop and download folders as the Linux shell layer
// finds them: "DESKTOP=<path>" and "DOWNLOAD=<path>", or the key alone.
#include <iostream>

#include "libs/os-layer/shell/shell_linux.h"

int main() {
  oslayer::shell::UserFoldersLinux folders;
  const auto desktop = folders.Desktop();
  const auto download = folders.Downloads();
  std::cout << "DESKTOP" << (desktop ? "=" + *desktop : "") << '\n';
  std::cout << "DOWNLOAD" << (download ? "=" + *download : "") << '\n';
  return 0;
}
