#include "libs/os-layer/shell/shell_linux.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace oslayer {
namespace shell {

namespace {

std::optional<std::string> Env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> UserDir(const char* name, const char* fallback) {
  std::optional<std::string> home = Env("HOME");
  if (!home) return std::nullopt;
  std::optional<std::string> config = Env("XDG_CONFIG_HOME");
  const std::string file = (config ? *config : *home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (auto entry = FindUserDirEntry(text.str(), name, *home)) return entry;
  }
  return *home + "/" + fallback;
}

// "a/b/" -> "a/b"; "/" stays.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::optional<std::string> FindUserDirEntry(const std::string& file_text, const std::string& name,
                                            const std::string& home) {
  const std::string key = "XDG_" + name + "_DIR";
  std::istringstream lines(file_text);
  std::string line;
  std::optional<std::string> found;
  while (std::getline(lines, line)) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, key.size(), key) != 0) continue;
    i = line.find_first_not_of(" \t", i + key.size());
    if (i == std::string::npos || line[i] != '=') continue;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line[i] != '"') continue;
    ++i;
    std::string value;
    bool relative = false;
    if (line.compare(i, 5, "$HOME") == 0) {
      i += 5;
      relative = true;
    } else if (i >= line.size() || line[i] != '/') {
      continue;
    }
    bool closed = false;
    for (; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value.push_back(line[++i]);
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value.push_back(line[i]);
      }
    }
    if (!closed) continue;
    if (relative) {
      if (!value.empty() && value.front() != '/') continue;  // "$HOMEfoo" is no path under home
      value = home + value;
    }
    found = WithoutTrailingSlash(value);  // a later entry overrides an earlier one
  }
  return found;
}

std::optional<std::string> UserFoldersLinux::Home() const { return Env("HOME"); }
std::optional<std::string> UserFoldersLinux::Desktop() const { return UserDir("DESKTOP", "Desktop"); }
std::optional<std::string> UserFoldersLinux::Downloads() const { return UserDir("DOWNLOAD", "Downloads"); }

FolderOpenerLinux::FolderOpenerLinux(std::string program, ReapedCallback on_reaped)
    : program_(std::move(program)), on_reaped_(std::move(on_reaped)) {}

void FolderOpenerLinux::OpenFolder(const std::string& path) {
  // The path is one argument of its own: no shell sees it, so quotes, blanks
  // and "$(...)" in it mean nothing.
  std::string program = program_;
  std::string argument = path;
  char* argv[] = {&program[0], &argument[0], nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return;
  // The wait happens on a thread of its own, never on the caller's: the
  // program is reaped whenever it ends, and no zombie is left behind.
  auto reap = [pid, on_reaped = on_reaped_] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (on_reaped) on_reaped(pid);
  };
  try {
    std::thread(std::move(reap)).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the program stays unreaped rather than the
    // caller's thread waiting for a file manager.
  }
}

}  // namespace shell
}  // namespace oslayer
