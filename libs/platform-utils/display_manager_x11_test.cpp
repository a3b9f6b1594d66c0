// The stand-alone display enumerator on a private X server with two monitors
// (the primary "MAIN", 1920x1200 at root x 1920, and "LEFT", 1920x1080 at
// root x 0, set up with xrandr), reached through $DISPLAY as the facade does.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "libs/os-layer/testing/tool_runner.h"
#include "libs/os-layer/testing/xvfb_server.h"
#include "libs/os-layer/x11_connection.h"
#include "libs/platform-utils/display_manager.h"

namespace {

class DisplayManagerX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    vuri::os::x11::InitThreads();
    if (!server.Start()) GTEST_SKIP() << "no Xvfb: " << server.error();
    setenv("DISPLAY", server.name().c_str(), 1);
  }
  vuri::os::testing::XvfbServer server;
};

TEST_F(DisplayManagerX11Test, ListsTheMonitorsPrimaryFirst) {
  DisplayManager manager;
  std::string description;
  const std::vector<DisplayInfo> expected = {{0, 0, 1920, 1200, 32, 0, 0, 0, true},
                                             {-1920, 0, 1920, 1080, 32, 1, 0, 0, false}};
  EXPECT_EQ(manager.EnumerateDisplays(description), expected);
  EXPECT_EQ(description, "1 monitor 0x0:1920x1200@32[x1], 2 monitor -1920x0:1920x1080@32[x1]");

  EXPECT_EQ(manager.GetPrimaryDisplay(), DisplayInfo(0, 0, 1920, 1200, 32, 0, 1920, 1200, true));
  // A panel of 40 pixels at the bottom of the desktop, as a window manager
  // publishes it (set here with xprop, not through our own code).
  vuri::os::testing::ToolOptions on_server;
  on_server.x_display = server.name();
  const auto set = vuri::os::testing::RunTool(
      {"xprop", "-root", "-format", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0,0,3840,1160"}, on_server);
  ASSERT_TRUE(set.finished && set.exit_code == 0) << "xprop failed";
  EXPECT_EQ(manager.GetPrimaryDisplay(), DisplayInfo(0, 0, 1920, 1200, 32, 0, 1920, 1160, true));
}

}  // namespace
