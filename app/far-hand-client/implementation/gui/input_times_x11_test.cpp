// The stamps of input on a real (virtual) X server: the person's input, as
// the server reports it, against events another program sends the client's
// window with whatever stamp it likes.

#include "app/far-hand-client/implementation/gui/input_times_x11.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <functional>
#include <string>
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

// The XTest pointer's own button map, as `xinput set-button-map` sets it on
// a device (the core mapping untouched); false when the device is not found.
// A map is given by its first three entries; the others stay each button's own.
bool SetXTestDeviceMap(Display* display, const std::vector<unsigned char>& map) {
  int count = 0;
  XDeviceInfo* devices = XListInputDevices(display, &count);
  XID id = 0;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    if (std::string(devices[i].name) == "Virtual core XTEST pointer") {
      id = devices[i].id;
      found = true;
    }
  }
  if (devices) XFreeDeviceList(devices);
  if (!found) return false;
  XDevice* device = XOpenDevice(display, id);
  if (!device) return false;
  unsigned char current[256] = {};
  const int length = XGetDeviceButtonMapping(display, device, current, sizeof(current));
  std::vector<unsigned char> copy(current, current + std::max(length, 0));
  for (std::size_t i = 0; i < map.size() && i < copy.size(); ++i) copy[i] = map[i];
  int status = MappingBusy;
  for (int n = 0; n < 100 && status == MappingBusy; ++n) {
    status = XSetDeviceButtonMapping(display, device, copy.data(), static_cast<int>(copy.size()));
    XSync(display, False);
  }
  XCloseDevice(display, device);
  return status == MappingSuccess;
}

// The core pointer mapping, as xmodmap sets it.
void SetCoreMapping(Display* display, const std::vector<unsigned char>& map) {
  unsigned char current[256] = {};
  const int length = XGetPointerMapping(display, current, sizeof(current));
  std::vector<unsigned char> copy(current, current + std::max(length, 0));
  for (std::size_t i = 0; i < map.size() && i < copy.size(); ++i) copy[i] = map[i];
  for (int n = 0; n < 100 && XSetPointerMapping(display, copy.data(), static_cast<int>(copy.size())) == MappingBusy;
       ++n) {
    XSync(display, False);
  }
  XSync(display, False);
}

// On a real server: whatever mapped the person's buttons (the server's core
// mapping as xmodmap makes it, a device's own map as xinput makes it, both),
// the press and release of the person's first button as the client's window
// gets them each have a raw event of the same stamp on the client's own
// connection: the stamp pairs them, whatever physical button the raw event
// names.
TEST_F(InputTimesX11Test, EachCorePressHasARawPressOfItsOwnStampWhateverMappedTheButtons) {
  const int opcode = SelectRawPresses(ours_, DefaultRootWindow(ours_));
  ASSERT_GE(opcode, 0) << "the server gives no raw presses";
  XSync(ours_, False);
  const std::vector<unsigned char> plain = {1, 2, 3}, left = {3, 2, 1};
  struct Case {
    const char* name;
    std::vector<unsigned char> core, device;
    unsigned physical;  // the person's first button under these maps
  } cases[] = {
      {"right-handed", plain, plain, 1},
      {"left-handed by the core mapping", left, plain, 3},
      {"left-handed by the device's own map", plain, left, 3},
      {"both, which cancel out", left, left, 1},
  };
  XTestFakeMotionEvent(other_, DefaultScreen(other_), 50, 50, CurrentTime);
  XSync(other_, False);
  for (const Case& c : cases) {
    SetCoreMapping(other_, c.core);
    ASSERT_TRUE(SetXTestDeviceMap(other_, c.device)) << c.name << ": no XTest pointer";
    XTestFakeButtonEvent(other_, c.physical, True, CurrentTime);
    XTestFakeButtonEvent(other_, c.physical, False, CurrentTime);
    XSync(other_, False);
    // Our connection's events until the core release: the core events'
    // buttons and stamps, and the raw events' stamps.
    std::vector<std::pair<bool, unsigned long>> raw;
    std::vector<unsigned long> core[2];
    for (;;) {
      XEvent event;
      XNextEvent(ours_, &event);
      unsigned long time = 0;
      bool down = false;
      if (RawButton(ours_, opcode, event, time, down)) raw.emplace_back(down, time);
      if (event.type == ButtonPress || event.type == ButtonRelease) {
        EXPECT_EQ(event.xbutton.button, 1u) << c.name << ": the person's first button";
        core[event.type == ButtonPress].push_back(event.xbutton.time);
        if (event.type == ButtonRelease) break;
      }
    }
    ASSERT_EQ(core[1].size(), 1u) << c.name;
    ASSERT_EQ(core[0].size(), 1u) << c.name;
    for (const bool down : {true, false}) {
      const unsigned long time = core[down].front();
      const bool paired = std::any_of(raw.begin(), raw.end(),
                                      [&](const auto& r) { return r.first == down && r.second == time; });
      EXPECT_TRUE(paired) << c.name << ": no raw " << (down ? "press" : "release") << " stamped " << time;
    }
  }
  SetCoreMapping(other_, plain);
  SetXTestDeviceMap(other_, plain);
}

}  // namespace input_times_x11_test
}  // namespace farhand
}  // namespace vuri
