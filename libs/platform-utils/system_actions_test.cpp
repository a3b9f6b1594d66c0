#include "libs/platform-utils/system_actions.h"

#include <gtest/gtest.h>

#include "libs/platform-utils/log_capture.h"
#include "libs/platform-utils/platform_wrapper.h"

namespace {

using platform_utils::LogCapture;

// Every case answers the restart request itself: nothing is ever restarted.
class SystemActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppleSystemActions::SetRestartRequestForTesting([this] {
      ++requests;
      return status;
    });
  }
  void TearDown() override {
    AppleSystemActions::SetRestartRequestForTesting([] { return -1; });
  }

  int requests = 0;
  int status = 0;
};

TEST_F(SystemActionsTest, RestartReportsRefusalThroughTheWrapperCallback) {
  SystemActions actions(nullptr, "SystemActions");
  std::vector<std::string> errors;

  actions.Restart();  // accepted, no callback set
  status = 5;
  actions.Restart();  // refused, callback empty: dropped
  actions.mErrorCallback = [&errors](std::string text) { errors.push_back(text); };
  LogCapture capture;
  actions.Restart();
  EXPECT_EQ(requests, 3);
  EXPECT_EQ(errors, std::vector<std::string>{"Failed to restart"});
  EXPECT_EQ(capture.Messages(), (std::vector<std::wstring>{L"0 Before restart",
                                                           L"4 Restart request failed with status 5"}));
}

TEST_F(SystemActionsTest, SystemExecuteDropsTheLastCharacter) {
  AppleSystemActions actions(nullptr, "AppleSystemActions");
  const std::pair<const char*, std::string> cases[] = {
      {"printf 'a\\n'", "a"},
      {"printf ab", "a"},
      {"true", ""},
      {"head -c 1500 /dev/zero | tr '\\0' x; echo", std::string(1500, 'x')},
      {"printf 'l1\\nl2\\n'", "l1\nl2"},
  };
  for (const auto& c : cases) EXPECT_EQ(actions.SystemExecute(c.first), c.second) << c.first;
}

TEST_F(SystemActionsTest, FactsAndLines) {
  LogCapture capture;
  {
    SystemActions actions(nullptr, "SystemActions");
    EXPECT_FALSE(actions.GetHostName().empty());
    EXPECT_FALSE(actions.GetUserName().empty());  // the name, or "Unknown username" without a login
    EXPECT_FALSE(actions.GetProcessorInfo().empty());
    EXPECT_EQ(actions.FirstPlatformQuery(), 0);
    actions.LockScreen();
    actions.PlatformAction();
  }
  std::vector<std::wstring> expected = {L"0 CONSTRUCTOR", L"0 DESTRUCTOR"};
  std::vector<std::wstring> lifecycle;
  for (const auto& m : capture.Messages()) {
    if (m == L"0 CONSTRUCTOR" || m == L"0 DESTRUCTOR") lifecycle.push_back(m);
  }
  EXPECT_EQ(lifecycle, expected);
}

TEST_F(SystemActionsTest, EmptyWrapperDoesNothing) {
  platform_utils::SetCreationHookForTesting([](const std::string&) { throw 1; });
  LogCapture capture;
  SystemActions actions(nullptr, "SystemActions");
  platform_utils::SetCreationHookForTesting(nullptr);
  bool called = false;
  actions.mErrorCallback = [&called](std::string) { called = true; };
  status = 1;
  actions.Restart();
  EXPECT_EQ(requests, 0);
  EXPECT_FALSE(called);
  EXPECT_EQ(actions.GetHostName(), "");
  EXPECT_EQ(actions.GetUserName(), "");
  EXPECT_EQ(actions.GetProcessorInfo(), "");
  EXPECT_EQ(capture.Messages(), std::vector<std::wstring>{L"4 SystemActions create unhandled exception"});
}

}  // namespace
