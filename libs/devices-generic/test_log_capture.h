#pragma once

// A capturing log for the framework's tests: every line written through the
// client's logging call, with its message type (0 plain, 1 warning, 2 error).

#include <mutex>
#include <string>
#include <vector>

#include "base/log/fake_log_environment.h"

namespace vuri {
namespace devices {
namespace generic {
namespace testing {

class LogCapture {
 public:
  struct Line {
    std::wstring text;
    int type;
  };

  std::vector<Line> Lines() {
    std::lock_guard<std::mutex> lock(env_.log->mutex);
    std::vector<Line> out;
    for (const auto& e : env_.log->entries) out.push_back({e.message, e.type});
    return out;
  }
  std::vector<std::wstring> Texts() {
    std::vector<std::wstring> out;
    for (const auto& line : Lines()) out.push_back(line.text);
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(env_.log->mutex);
    env_.log->entries.clear();
  }
  vuri::log::testing::LogTestEnvironment& Environment() { return env_; }

 private:
  vuri::log::testing::LogTestEnvironment env_;
};

}  // namespace testing
}  // namespace generic
}  // namespace devices
}  // namespace vuri
