// Helper program of the Python checks of the interprocess objects:
//   lock <name>           takes the named mutex, prints "locked" and keeps it
//                         until its standard input ends;
//   pipes <program> [arg...]
//                         starts the program in named-pipe mode, sends it one
//                         line, prints the line it answers and its exit code.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base/system/named_mutex.h"
#include "base/system/process.h"

namespace {

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

int Lock(const std::string& name) {
  vuri::NamedMutex held(Widen(name));
  std::cout << "locked" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

int Pipes(int argc, char** argv) {
  std::vector<std::wstring> args;
  for (int i = 3; i < argc; ++i) args.push_back(Widen(argv[i]));
  vuri::Process child = vuri::Process::Run(Widen(argv[2]), args, vuri::RunParams::kNamedPipes, L"", false);
  child.ConnectToChild();
  child.StdIn() << "ping from kovu\n" << std::flush;
  std::string answer;
  std::getline(child.StdOut(), answer);
  child.Wait(boost::posix_time::seconds(30));
  std::cout << answer << "\n" << child.GetExitCode() << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::strcmp(argv[1], "lock") == 0) return Lock(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "pipes") == 0) return Pipes(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: %s lock <name> | pipes <program> [arg...]\n", argv[0]);
  return 2;
}
