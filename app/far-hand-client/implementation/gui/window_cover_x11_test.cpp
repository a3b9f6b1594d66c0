// What covers a window of ours, kept from the root window's events on a real
// (virtual) X server while another program's connection creates, maps,
// moves, restacks, reparents and destroys windows: after each step it equals
// what a fresh look at the server's stacking order says.

#include "app/far-hand-client/implementation/gui/window_cover_x11.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/testing/xvfb_display.h"

namespace vuri {
namespace farhand {
namespace {

const std::vector<ScreenRect> kScreen{{0, 0, 640, 480}};

struct Other {
  Display* display;
  ::Window root;
  ::Window popup = 0, inputOnly = 0, frame = 0, below = 0;
};

::Window Popup(Display* display, ::Window root, int x, int y, int width, int height) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  return XCreateWindow(display, root, x, y, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWOverrideRedirect, &attributes);
}

TEST(CoverWatchTest, KeptFromEventsItEqualsAFreshLookAfterEachStep) {
  testing::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.Ok()) << "Xvfb did not start";
  Display* ours = XOpenDisplay(xvfb.Name().c_str());
  Display* look = XOpenDisplay(xvfb.Name().c_str());
  Display* other = XOpenDisplay(xvfb.Name().c_str());
  ASSERT_TRUE(ours && look && other);
  const ::Window root = DefaultRootWindow(ours);
  // Our window: at (100, 100), 300 x 150.
  const ::Window box = XCreateSimpleWindow(ours, root, 100, 100, 300, 150, 0, 0, 0);
  XMapWindow(ours, box);
  XSync(ours, False);
  Other o{other, root};
  o.below = XCreateSimpleWindow(other, root, 0, 0, 640, 480, 0, 0, 0);
  XMapWindow(other, o.below);
  XLowerWindow(other, o.below);
  XSync(other, False);

  CoverWatchX11 watch(ours, root, 0);
  ::Window top = box;  // the top-level window our box lies in

  struct Step {
    const char* name;
    std::function<void(Other&)> act;
    bool partly, fully;
    bool reparented = false;  // our box now lies in the frame
  } steps[] = {
      {"alone, above a window covering the screen", [](Other&) {}, false, false},
      {"a popup over its lower part",
       [](Other& o) {
         o.popup = Popup(o.display, o.root, 100, 200, 300, 80);
         XMapWindow(o.display, o.popup);
       },
       true, false},
      {"the popup moves over all of it",
       [](Other& o) { XMoveResizeWindow(o.display, o.popup, 50, 50, 500, 300); }, true, true},
      {"the popup lowered below it", [](Other& o) { XLowerWindow(o.display, o.popup); }, false, false},
      {"the popup raised again", [](Other& o) { XRaiseWindow(o.display, o.popup); }, true, true},
      {"the popup restacked just below the box",
       [](Other& o) {
         XWindowChanges changes{};
         changes.sibling = o.below;
         changes.stack_mode = Above;
         XConfigureWindow(o.display, o.popup, CWSibling | CWStackMode, &changes);
       },
       false, false},
      {"circulated: the window below, which it occludes, to the top",
       [](Other& o) { XCirculateSubwindowsUp(o.display, o.root); }, true, true},
      {"that window lowered again and the popup unmapped",
       [](Other& o) {
         XLowerWindow(o.display, o.below);
         XUnmapWindow(o.display, o.popup);
       },
       false, false},
      {"an InputOnly window over all of it",
       [](Other& o) {
         XSetWindowAttributes attributes{};
         o.inputOnly = XCreateWindow(o.display, o.root, 0, 0, 640, 480, 0, 0, InputOnly, CopyFromParent, 0,
                                     &attributes);
         XMapWindow(o.display, o.inputOnly);
       },
       false, false},
      {"the popup mapped and destroyed at once",
       [](Other& o) {
         XMapRaised(o.display, o.popup);
         XDestroyWindow(o.display, o.popup);
       },
       false, false},
      {"our box taken into a frame, as a window manager does",
       [](Other& o) {
         o.frame = XCreateSimpleWindow(o.display, o.root, 90, 90, 320, 170, 0, 0, 0);
       },
       false, false},
      {"the frame mapped over the screen's edge, with our box in it", [](Other&) {}, true, false, true},
  };
  for (Step& step : steps) {
    step.act(o);
    XSync(other, False);
    if (step.reparented) {
      // Our side of the manager's work: the box into the frame, the frame
      // mapped and moved half off the screen.
      XReparentWindow(other, box, o.frame, 10, 10);
      XMapWindow(other, o.frame);
      XMoveWindow(other, o.frame, 500, 90);
      XSync(other, False);
      top = o.frame;
    }
    XSync(ours, False);
    while (XPending(ours) > 0) {
      XEvent event;
      XNextEvent(ours, &event);
      watch.Take(event);
    }
    watch.ReadMissing();
    const WindowCover kept = watch.CoverOf(top, kScreen, {});
    CoverWatchX11 fresh(look, root, 0);
    const WindowCover looked = fresh.CoverOf(top, kScreen, {});
    EXPECT_TRUE(kept.known) << step.name;
    EXPECT_EQ(kept.partly, step.partly) << step.name;
    EXPECT_EQ(kept.fully, step.fully) << step.name;
    EXPECT_TRUE(kept == looked) << step.name << ": kept " << kept.covering.size() << " covering, looked "
                                << looked.covering.size();
  }
  EXPECT_EQ(TopLevelOf(ours, box), o.frame);
  EXPECT_EQ(TopLevelOf(ours, o.frame), o.frame);
  XDestroyWindow(other, o.frame);
  XSync(other, False);
  EXPECT_EQ(TopLevelOf(ours, box), 0u) << "a window that has gone lies nowhere";
  XCloseDisplay(other);
  XCloseDisplay(look);
  XCloseDisplay(ours);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
