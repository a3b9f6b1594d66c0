// A window of ours that another program destroys, on a real (virtual) X
// server with a second program's connection.

#include "app/far-hand-client/implementation/gui/window_presence_x11.h"

#include <gtest/gtest.h>

#include "app/far-hand-client/implementation/testing/xvfb_display.h"
#include "libs/os-layer/x11_connection.h"

namespace vuri {
namespace farhand {
namespace {

TEST(WindowPresenceTest, AWindowAnotherProgramDestroyedIsGoneAndAskingIsNotFatal) {
  testing::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";
  Display* ours = XOpenDisplay(xvfb.Name().c_str());
  Display* other = XOpenDisplay(xvfb.Name().c_str());
  ASSERT_TRUE(ours && other);
  // As the client's toolkit connection: a request on a window that has gone
  // is survived.
  int errors = 0;
  os::x11::ReportErrors(ours, [&errors](const XErrorEvent&) { ++errors; });
  const ::Window window = XCreateSimpleWindow(ours, DefaultRootWindow(ours), 0, 0, 50, 50, 0, 0, 0);
  XMapWindow(ours, window);
  XSync(ours, False);

  EXPECT_TRUE(WindowExists(ours, window));
  EXPECT_EQ(errors, 0);
  // Destroyed by the other program, before ours has read its DestroyNotify.
  XDestroyWindow(other, window);
  XSync(other, False);
  EXPECT_FALSE(WindowExists(ours, window));
  EXPECT_GE(errors, 1) << "the failed request is reported, not fatal";
  EXPECT_FALSE(WindowExists(ours, None));

  os::x11::ReportErrors(ours, nullptr);
  XCloseDisplay(other);
  XCloseDisplay(ours);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
