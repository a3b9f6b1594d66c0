// Test support: captures this library's log lines while it lives.
#pragma once

#include <string>
#include <vector>

#include "libs/platform-utils/log.h"

namespace platform_utils {

struct LoggedLine {
  LogLevel level;
  std::wstring message;
  std::string signature;
};

class LogCapture {
 public:
  LogCapture() {
    SetLogSinkForTesting([this](LogLevel level, const std::wstring& message, const std::string& signature) {
      lines.push_back({level, message, signature});
    });
  }
  ~LogCapture() { SetLogSinkForTesting(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The messages in order, each prefixed with its level's digit: "0 CONSTRUCTOR".
  std::vector<std::wstring> Messages() const {
    std::vector<std::wstring> out;
    for (const LoggedLine& line : lines) out.push_back(std::to_wstring(static_cast<int>(line.level)) + L" " + line.message);
    return out;
  }

  std::vector<LoggedLine> lines;
};

}  // namespace platform_utils
