#include "libs/platform-utils/double_start_preventer.h"

#include <gtest/gtest.h>

#include <cstring>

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
  const char* const expected[][2] = {{"IGlobalAppMutex::IGlobalAppMutex(", "CONSTRUCTOR"},
                                     {"GlobalAppMutex::GlobalAppMutex(", "CONSTRUCTOR"},
                                     {"GlobalAppMutex::~GlobalAppMutex(", "DESTRUCTOR"}};
  ASSERT_EQ(capture.lines.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(capture.lines[i].level, platform_utils::LogLevel::kDebug) << i;
    EXPECT_NE(capture.lines[i].signature.find(expected[i][0]), std::string::npos) << capture.lines[i].signature;
    EXPECT_EQ(capture.lines[i].message, std::wstring(expected[i][1], expected[i][1] + std::strlen(expected[i][1])));
  }
}

}  // namespace
