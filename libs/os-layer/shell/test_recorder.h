// Test support: a stand-in opener program that records its arguments, and a
// fresh temporary folder removed with the object.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace oslayer {
namespace shell {
namespace testing {

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/os_layer_shell_test_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A shell script that writes each of its arguments, NUL-terminated, to
// <folder>/argv. The script's own text never evaluates an argument.
class ArgvRecorder {
 public:
  explicit ArgvRecorder(const std::string& folder) : program_(folder + "/opener"), output_(folder + "/argv") {
    std::ofstream script(program_);
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << output_ << "'\n";
    script.close();
    ::chmod(program_.c_str(), 0700);
  }
  const std::string& Program() const { return program_; }
  // The recorded arguments; empty when the program did not run.
  std::vector<std::string> Arguments() const {
    std::ifstream in(output_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string current;
    for (char c : bytes) {
      if (c == '\0') {
        args.push_back(current);
        current.clear();
      } else {
        current.push_back(c);
      }
    }
    return args;
  }

 private:
  std::string program_;
  std::string output_;
};

}  // namespace testing
}  // namespace shell
}  // namespace oslayer
