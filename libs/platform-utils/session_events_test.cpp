#include "libs/platform-utils/session_events.h"

#include <gtest/gtest.h>

#include "libs/platform-utils/log_capture.h"

namespace {

TEST(SessionEventsTest, UnsupportedHereAndReportsOnlyToSetCallbacks) {
  platform_utils::LogCapture capture;
  {
    SessionEvents events(nullptr, "SessionEvents");
    int changes = 0;
    bool last = false;
    SessionEvents::ReportSessionStateChange(true);  // no callback: dropped
    SessionEvents::OnSessionStateChange = [&](bool state) { ++changes; last = state; };
    SessionEvents::OnVirtualDesktopChange = [&] { ++changes; };
    events.Start(nullptr);
    events.SubscribeToEvents();
    EXPECT_EQ(changes, 0);
    SessionEvents::ReportSessionStateChange(true);
    SessionEvents::ReportVirtualDesktopChange();
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(last);
    SessionEvents::OnSessionStateChange = nullptr;
    SessionEvents::OnVirtualDesktopChange = nullptr;
  }
  EXPECT_EQ(capture.Messages(), std::vector<std::wstring>{L"3 SessionEvents is not supported on this OS"});
}

}  // namespace
