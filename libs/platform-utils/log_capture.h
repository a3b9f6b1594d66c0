// Test support: this library's log lines, split into level, method text and
// message, as the client's logging call wrote them while the object lives.
#pragma once

#include <string>
#include <vector>

#include "libs/devices-generic/fake_log_capture.h"
#include "libs/platform-utils/log.h"

namespace platform_utils {

struct LoggedLine {
  LogLevel level;
  std::wstring message;
  std::wstring method;
};

class LogCapture {
 public:
  std::vector<LoggedLine> Lines() {
    std::vector<LoggedLine> out;
    for (const std::wstring& text : capture_.Texts()) {
      // "LEVEL   <Class::Method> message"
      LoggedLine line{LevelOf(text.substr(0, 7)), L"", L""};
      const std::size_t open = text.find(L'<');
      const std::size_t close = text.find(L"> ", open);
      if (open != std::wstring::npos && close != std::wstring::npos) {
        line.method = text.substr(open + 1, close - open - 1);
        line.message = text.substr(close + 2);
      } else {
        line.message = text;
      }
      out.push_back(line);
    }
    return out;
  }

  // The messages in order, each after its level's digit: "0 CONSTRUCTOR".
  std::vector<std::wstring> Messages() {
    std::vector<std::wstring> out;
    for (const LoggedLine& line : Lines()) {
      out.push_back(std::to_wstring(static_cast<int>(line.level)) + L" " + line.message);
    }
    return out;
  }

 private:
  static LogLevel LevelOf(const std::wstring& word) {
    if (word == L"DEBUG  ") return LogLevel::DEBUG;
    if (word == L"TRACE  ") return LogLevel::TRACE;
    if (word == L"INFO   ") return LogLevel::INFO;
    if (word == L"WARNING") return LogLevel::WARNING;
    return LogLevel::ERR;
  }

  vuri::devices::generic::testing::LogCapture capture_;
};

}  // namespace platform_utils
