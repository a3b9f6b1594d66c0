// Helper program of the Python checks of the interprocess objects:
//   lock <name>           takes the named mutex, prints "locked" and keeps it
//                         until its standard input ends;
//   pipes <program> [arg...]
//                         starts the program in named-pipe mode, sends it one
//                         line, prints the line it answers and its exit code;
//   semaphore <name>      creates the named semaphore, prints "ready", and
//                         at each line of its standard input prints whether
//                         TryWait took a unit ("taken" or "empty");
//   segment <name> <text> creates an ipc-cache data segment holding the
//                         text, prints "ready" and keeps it until its
//                         standard input ends.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base/system/named_mutex.h"
#include "base/system/named_semaphore.h"
#include "base/system/shared_memory.h"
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

int Semaphore(const std::string& name) {
  vuri::rpc::NamedSemaphore semaphore(Widen(name), vuri::rpc::ExchangeDirection::Server);
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) std::cout << (semaphore.TryWait() ? "taken" : "empty") << std::endl;
  return 0;
}

int Segment(const std::string& name, const std::string& text) {
  auto segment = vuri::ipc_cache::CreateSegment(Widen(name), text.data(), text.size());
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::strcmp(argv[1], "lock") == 0) return Lock(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "pipes") == 0) return Pipes(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "semaphore") == 0) return Semaphore(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "segment") == 0) return Segment(argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: %s lock <name> | pipes <program> [arg...] | semaphore <name> | segment <name> <text>\n", argv[0]);
  return 2;
}
