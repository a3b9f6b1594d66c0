// Runs a program (no shell) with a bounded wait, feeding its standard input
// and collecting its standard output: the X tools that tests use as
// independent checks (xclip, xdotool, xrandr, setxkbmap).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vuri::os::testing {

struct ToolResult {
  bool finished = false;  // ended within the time limit (else it was killed)
  int exit_code = -1;     // exit status; -1 when killed or not started
  std::string output;     // standard output (empty when not collected)
};

struct ToolOptions {
  std::string x_display;              // becomes DISPLAY for the program
  std::string input;                  // written to its standard input
  bool collect_output = true;         // false: output goes to /dev/null
  std::chrono::milliseconds limit{10000};
};

ToolResult RunTool(const std::vector<std::string>& argv, const ToolOptions& options);

}  // namespace vuri::os::testing
