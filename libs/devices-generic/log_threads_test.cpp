#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "libs/devices-generic/error_code.h"
#include "libs/devices-generic/log.h"
#include "libs/devices-generic/fake_log_capture.h"

namespace vuri {
namespace devices {
namespace generic {
namespace {

// Threads that log at once and meet the description tables on first use:
// every line arrives whole and every table answers the same.
TEST(LogThreadsTest, ConcurrentLinesAndFirstTableUse) {
  testing::LogCapture log;
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::atomic<bool> go{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      if (types::ErrorCodeEnum::GetDescription(types::ErrorCode::UNKNOWN_ERROR) != L"Неизвестная ошибка") ++wrong;
      for (int i = 0; i < kLines; ++i) {
        GENERIC_LOG(INFO, L"line " + std::to_wstring(t) + L"." + std::to_wstring(i));
      }
    });
  }
  go = true;
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(0, wrong.load());
  const auto lines = log.Texts();
  ASSERT_EQ(static_cast<std::size_t>(kThreads * kLines), lines.size());
  for (const auto& line : lines) {
    EXPECT_EQ(0u, line.find(L"INFO    <")) << std::string(line.begin(), line.end());
  }
}

}  // namespace
}  // namespace generic
}  // namespace devices
}  // namespace vuri
