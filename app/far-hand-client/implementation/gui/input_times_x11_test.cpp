// The stamps of input on a real (virtual) X server: the person's input, as
// the server reports it, against events another program sends the client's
// window with whatever stamp it likes.

#include "app/far-hand-client/implementation/gui/input_times_x11.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <utility>
#include <vector>

#include "app/far-hand-client/implementation/gui/input_moments.h"
#include "app/far-hand-client/implementation/testing/xvfb_display.h"

namespace vuri {
namespace farhand {
namespace input_times_x11_test {

class InputTimesX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.Ok()) << "Xvfb did not start";
    ours_ = XOpenDisplay(xvfb_.Name().c_str());
    other_ = XOpenDisplay(xvfb_.Name().c_str());
    ASSERT_TRUE(ours_ && other_);
    window_ = XCreateSimpleWindow(ours_, DefaultRootWindow(ours_), 0, 0, 200, 200, 0, 0, 0);
    XSelectInput(ours_, window_,
                 ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | PropertyChangeMask |
                     StructureNotifyMask);
    XMapWindow(ours_, window_);
    XEvent event;
    do {
      XNextEvent(ours_, &event);
    } while (event.type != MapNotify);
    XSetInputFocus(ours_, window_, RevertToParent, CurrentTime);
    XSync(ours_, False);
    atom_ = XInternAtom(ours_, "_FAR_HAND_CLIENT_CLOCK", False);
  }
  void TearDown() override {
    if (other_) XCloseDisplay(other_);
    if (ours_) XCloseDisplay(ours_);
  }

  // Reads our connection's events until one of `type` comes.
  XEvent Next(int type) {
    XEvent event;
    do {
      XNextEvent(ours_, &event);
    } while (event.type != type);
    return event;
  }
  // The server's time now, from a property change of our own.
  unsigned long ServerTime() {
    XChangeProperty(ours_, window_, atom_, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    return Next(PropertyNotify).xproperty.time;
  }
  // Another program sends our window an event of `type` stamped `time`.
  void Send(int type, unsigned long time) {
    XEvent event = {};
    event.type = type;
    long mask = 0;
    if (type == ButtonPress) {
      event.xbutton.window = window_;
      event.xbutton.root = DefaultRootWindow(other_);
      event.xbutton.time = time;
      event.xbutton.x = event.xbutton.x_root = 150;
      event.xbutton.y = event.xbutton.y_root = 150;
      event.xbutton.button = Button1;
      event.xbutton.same_screen = True;
      mask = ButtonPressMask;
    } else if (type == KeyPress) {
      event.xkey.window = window_;
      event.xkey.root = DefaultRootWindow(other_);
      event.xkey.time = time;
      event.xkey.keycode = XKeysymToKeycode(other_, 'a');
      event.xkey.same_screen = True;
      mask = KeyPressMask;
    } else {
      event.xproperty.window = window_;
      event.xproperty.atom = atom_;
      event.xproperty.time = time;
      event.xproperty.state = PropertyNewValue;
      mask = PropertyChangeMask;
    }
    XSendEvent(other_, window_, False, mask, &event);
    XSync(other_, False);
  }

  testing::XvfbDisplay xvfb_;
  Display* ours_ = nullptr;
  Display* other_ = nullptr;
  ::Window window_ = 0;
  Atom atom_ = None;
};

// A press and a key as the person makes them (XTest: the server's own
// input) are the person's, with the server's stamp and the press's place; the
// same events sent by another program, stamped ahead of the server's time,
// are marked as sent.
TEST_F(InputTimesX11Test, EventsAnotherProgramSendsAreMarkedAsSent) {
  CoreInputTimes times(ours_);
  const unsigned keycode = XKeysymToKeycode(other_, 'a');
  struct Case {
    const char* name;
    int type;
    unsigned detail;
    std::function<void(unsigned long now)> act;
    bool sent;
  } cases[] = {
      {"the person's press", ButtonPress, Button1,
       [this](unsigned long) {
         XTestFakeMotionEvent(other_, 0, 30, 40, CurrentTime);
         XTestFakeButtonEvent(other_, 1, True, CurrentTime);
         XTestFakeButtonEvent(other_, 1, False, CurrentTime);
         XSync(other_, False);
       },
       false},
      {"the person's key", KeyPress, keycode,
       [this, keycode](unsigned long) {
         XTestFakeKeyEvent(other_, keycode, True, CurrentTime);
         XTestFakeKeyEvent(other_, keycode, False, CurrentTime);
         XSync(other_, False);
       },
       false},
      {"a sent press stamped ahead", ButtonPress, Button1, [this](unsigned long now) { Send(ButtonPress, now + 60000); },
       true},
      {"a sent key stamped ahead", KeyPress, keycode, [this](unsigned long now) { Send(KeyPress, now + 60000); },
       true},
  };
  for (const Case& c : cases) {
    const unsigned long before = ServerTime();
    c.act(before);
    Next(c.type);
    InputStamp stamp;
    ASSERT_TRUE(times.Take(c.type, window_, c.detail, stamp)) << c.name;
    EXPECT_EQ(stamp.sent, c.sent) << c.name;
    if (!c.sent) {
      EXPECT_GE(ServerTimeDiff(stamp.time, before), 0) << c.name << ": the server's own stamp";
      if (c.type == ButtonPress) {
        EXPECT_EQ(stamp.x, 30) << c.name;
        EXPECT_EQ(stamp.y, 40) << c.name;
      }
    }
  }
}

// The clock takes its stamp from the server's report of our own property
// change, never from a PropertyNotify another program sends, whatever time
// it carries.
TEST_F(InputTimesX11Test, OnlyTheServersReportOfAPropertyChangeStampsTheClock) {
  struct Case {
    const char* name;
    bool sent;
    long timeFromNow;  // a sent event's stamp, from the server's time
  } cases[] = {
      {"our own property change", false, 0},
      {"sent, stamped in the past", true, -5000},
      {"sent, stamped ahead", true, 5000},
  };
  for (const Case& c : cases) {
    const unsigned long now = ServerTime();
    if (c.sent) {
      Send(PropertyNotify, static_cast<unsigned long>(static_cast<long>(now) + c.timeFromNow));
    } else {
      XChangeProperty(ours_, window_, atom_, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    }
    const XEvent event = Next(PropertyNotify);
    EXPECT_EQ(IsClockStamp(event, window_, atom_), !c.sent) << c.name;
  }
}

// The person's first button is the logical first, whatever its physical
// number: raw events carry the physical button, before the server's pointer
// mapping.
TEST(PointerMappingTest, ARawButtonIsReadThroughTheMapping) {
  struct Case {
    const char* name;
    std::vector<unsigned char> mapping;
    unsigned physical;
    unsigned logical;
  } cases[] = {
      {"right-handed, the first", {1, 2, 3}, 1, 1},
      {"right-handed, the third", {1, 2, 3}, 3, 3},
      {"left-handed, the third is the first", {3, 2, 1}, 3, 1},
      {"left-handed, the first is the third", {3, 2, 1}, 1, 3},
      {"a button the mapping turns off", {0, 2, 3}, 1, 0},
      {"a button past the mapping", {3, 2, 1}, 8, 8},
      {"no mapping read", {}, 1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(LogicalButton(c.mapping, c.physical), c.logical) << c.name;
}

// On a real server: a left-handed mapping made while the client runs (as
// xmodmap makes it) turns the raw presses and releases of the physical third
// button into the person's first, and those of the physical first into
// another; the mapping's change is announced.
TEST_F(InputTimesX11Test, RawPressesFollowTheServersPointerMapping) {
  const int opcode = SelectRawPresses(ours_, DefaultRootWindow(ours_));
  ASSERT_GE(opcode, 0) << "the server gives no raw presses";
  std::vector<unsigned char> mapping = ReadPointerMapping(ours_);
  ASSERT_GE(mapping.size(), 3u);
  EXPECT_EQ(mapping[0], 1);
  std::vector<unsigned char> left = mapping;
  std::swap(left[0], left[2]);
  while (XSetPointerMapping(other_, left.data(), static_cast<int>(left.size())) == MappingBusy) {
    XSync(other_, False);
  }
  XSync(other_, False);
  XEvent notify = Next(MappingNotify);
  EXPECT_EQ(notify.xmapping.request, MappingPointer);
  mapping = ReadPointerMapping(ours_);
  EXPECT_EQ(mapping, left);
  struct Case {
    unsigned physical;
    bool first;
  } cases[] = {{3, true}, {1, false}, {2, false}};
  for (const Case& c : cases) {
    XTestFakeButtonEvent(other_, c.physical, True, CurrentTime);
    XTestFakeButtonEvent(other_, c.physical, False, CurrentTime);
    XSync(other_, False);
    for (bool wantDown : {true, false}) {
      XEvent event = Next(GenericEvent);
      unsigned long time = 0;
      bool down = !wantDown;
      EXPECT_EQ(RawLeftButton(ours_, opcode, event, mapping, time, down), c.first) << "physical " << c.physical;
      if (c.first) {
        EXPECT_EQ(down, wantDown) << "physical " << c.physical;
      }
    }
  }
  std::swap(left[0], left[2]);
  XSetPointerMapping(other_, left.data(), static_cast<int>(left.size()));
  XSync(other_, False);
}

}  // namespace input_times_x11_test
}  // namespace farhand
}  // namespace vuri
