#include "libs/platform-utils/double_start_preventer.h"

#include <gtest/gtest.h>


#include "libs/platform-utils/command_line_parser.h"
#include "libs/platform-utils/log_capture.h"

namespace {

TEST(DoubleStartPreventerTest, NeverReportsAnotherInstance) {
  auto first = vuri::farhand::DoubleStartPreventer::Create("far-hand-client", "Far Hand");
  auto second = vuri::farhand::DoubleStartPreventer::Create("far-hand-client", "Far Hand");
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(first->IsDoubleStart());
  EXPECT_FALSE(second->IsDoubleStart());
  second->OnSingleStart();
  second->OnDoubleStart();
}

TEST(DoubleStartPreventerTest, GlobalAppMutexWithoutPlatformObject) {
  CommandLineParser parser(L"a");
  platform_utils::LogCapture capture;
  {
    GlobalAppMutex mutex(nullptr, &parser, L"far-hand", "GlobalAppMutex");
    EXPECT_FALSE(mutex.IsDoubleStart());
    mutex.OnDoubleStart();
    mutex.OnSingleStart();
  }
  const std::vector<std::wstring> expected = {L"IGlobalAppMutex::IGlobalAppMutex CONSTRUCTOR",
                                             L"GlobalAppMutex::GlobalAppMutex CONSTRUCTOR",
                                             L"GlobalAppMutex::~GlobalAppMutex DESTRUCTOR"};
  std::vector<std::wstring> seen;
  for (const auto& line : capture.Lines()) {
    EXPECT_EQ(line.level, platform_utils::LogLevel::DEBUG);
    seen.push_back(line.method + L" " + line.message);
  }
  EXPECT_EQ(seen, expected);
}

}  // namespace
