// Test fixture of the configuration tests: an emptied process-wide store and
// the store's log lines captured.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/config/config.h"
#include "base/config/config_log.h"

namespace vuri {
namespace testing_support {

class ConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    config_log::SetSink([this](int level) { return level <= max_level_; },
                        [this](int level, const std::wstring& text) {
                          std::lock_guard<std::mutex> guard(lines_lock_);
                          lines_.emplace_back(level, text);
                        });
  }
  void TearDown() override {
    config_log::SetSink(nullptr, nullptr);
    Reset();
  }

  static void Reset() {
    Config::Instance().GetImpl()->SetParameters(std::make_shared<Config::Impl::Parameters>(), true);
  }

  std::vector<std::pair<int, std::wstring>> Lines() {
    std::lock_guard<std::mutex> guard(lines_lock_);
    return lines_;
  }
  void ClearLines() {
    std::lock_guard<std::mutex> guard(lines_lock_);
    lines_.clear();
  }

  int max_level_ = 10;

 private:
  std::mutex lines_lock_;
  std::vector<std::pair<int, std::wstring>> lines_;
};

}  // namespace testing_support
}  // namespace vuri
