#pragma once

// Captures the client's log lines for a test: installs the base library's
// capturing pipeline and answers which lines contain a text.

#include <algorithm>
#include <string>
#include <vector>

#include "base/log/fake_log_environment.h"

namespace vuri {
namespace farhand {
namespace testing {

class LogCapture {
 public:
  std::vector<std::wstring> Lines() { return env_.log->Messages(); }
  // Number of lines that contain `text`.
  int Count(const std::wstring& text) {
    const auto lines = Lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::wstring& l) { return l.find(text) != l.npos; }));
  }
  bool Has(const std::wstring& text) { return Count(text) > 0; }
  // Index of the first line containing `text`, or -1.
  int IndexOf(const std::wstring& text) {
    const auto lines = Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(text) != std::wstring::npos) return static_cast<int>(i);
    }
    return -1;
  }
  std::wstring Dump() {
    std::wstring out;
    for (const auto& l : Lines()) out += l + L"\n";
    return out;
  }

 private:
  log::testing::LogTestEnvironment env_;
};

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
