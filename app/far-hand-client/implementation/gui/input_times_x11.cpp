#include "app/far-hand-client/implementation/gui/input_times_x11.h"

#include <X11/Xlibint.h>
#include <X11/extensions/XInput2.h>

namespace vuri {
namespace farhand {

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

constexpr int kHooked[] = {ButtonPress, ButtonRelease, KeyPress, KeyRelease};

// The one instance and the converters it replaced, by event type.
CoreInputTimes* g_times = nullptr;
WireToEvent g_original[LASTEvent] = {};

Bool Convert(Display* display, XEvent* event, xEvent* wire) {
  const int type = wire->u.u.type & 0x7f;
  const Bool result = g_original[type] ? g_original[type](display, event, wire) : False;
  if (result && g_times) {
    if (event->type == ButtonPress || event->type == ButtonRelease) {
      const XButtonEvent& b = event->xbutton;
      g_times->Note(b.type, b.window, b.button, InputStamp{b.time, b.x_root, b.y_root, b.send_event != False});
    } else if (event->type == KeyPress || event->type == KeyRelease) {
      const XKeyEvent& k = event->xkey;
      g_times->Note(k.type, k.window, k.keycode, InputStamp{k.time, 0, 0, k.send_event != False});
    }
  }
  return result;
}

}  // namespace

CoreInputTimes::CoreInputTimes(Display* display) : display_(display) {
  if (!display_) return;
  for (int type : kHooked) g_original[type] = XESetWireToEvent(display_, type, &Convert);
  g_times = this;
}

CoreInputTimes::~CoreInputTimes() {
  if (!display_) return;
  for (int type : kHooked) XESetWireToEvent(display_, type, g_original[type]);
  if (g_times == this) g_times = nullptr;
}

void CoreInputTimes::Note(int type, unsigned long window, unsigned detail, const InputStamp& stamp) {
  std::lock_guard<std::mutex> lock(mutex_);
  stamps_.push_back(Stamp{type, window, detail, stamp});
  if (stamps_.size() > kKept) stamps_.pop_front();
}

bool CoreInputTimes::Take(int type, unsigned long window, unsigned detail, InputStamp& stamp) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = stamps_.begin(); it != stamps_.end(); ++it) {
    if (it->type != type || it->window != window || it->detail != detail) continue;
    stamp = it->stamp;
    stamps_.erase(stamps_.begin(), it + 1);
    return true;
  }
  return false;
}

int SelectRawPresses(Display* display, ::Window root) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return -1;
  int major = 2, minor = 2;
  if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) return -1;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawButtonPress);
  XISetMask(bits, XI_RawButtonRelease);
  XIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof(bits);
  mask.mask = bits;
  if (XISelectEvents(display, root, &mask, 1) != Success) return -1;
  return opcode;
}

bool RawButton(Display* display, int opcode, XEvent& event, unsigned long& time, bool& down) {
  if (opcode < 0 || event.type != GenericEvent || event.xcookie.extension != opcode ||
      (event.xcookie.evtype != XI_RawButtonPress && event.xcookie.evtype != XI_RawButtonRelease)) {
    return false;
  }
  if (!XGetEventData(display, &event.xcookie)) return false;
  const XIRawEvent* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
  time = raw->time;
  down = event.xcookie.evtype == XI_RawButtonPress;
  XFreeEventData(display, &event.xcookie);
  return true;
}

bool ButtonsUp(Display* display, bool xinput2, bool up[5]) {
  constexpr int kCount = sizeof(kToolkitToXButton) / sizeof(kToolkitToXButton[0]);
  ::Window root = 0, child = 0;
  if (xinput2) {
    int pointer = 0;
    if (XIGetClientPointer(display, None, &pointer)) {
      double rootX = 0, rootY = 0, winX = 0, winY = 0;
      XIButtonState buttons{};
      XIModifierState mods{};
      XIGroupState group{};
      if (XIQueryPointer(display, pointer, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY,
                         &buttons, &mods, &group)) {
        for (int b = 0; b < kCount; ++b) {
          const unsigned x = kToolkitToXButton[b];
          up[b] = static_cast<int>(x / 8) >= buttons.mask_len || !XIMaskIsSet(buttons.mask, x);
        }
        if (buttons.mask) XFree(buttons.mask);
        return true;
      }
    }
  }
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned mask = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY, &mask)) {
    return false;
  }
  for (int b = 0; b < kCount; ++b) {
    const unsigned x = kToolkitToXButton[b];
    up[b] = x <= 5 && !(mask & (Button1Mask << (x - 1)));
  }
  return true;
}

namespace {

Bool IsButtonEvent(Display*, XEvent* event, XPointer found) {
  if (event->type == ButtonPress || event->type == ButtonRelease) *reinterpret_cast<bool*>(found) = true;
  return False;  // nothing is taken from the queue
}

}  // namespace

bool ButtonEventQueued(Display* display) {
  bool found = false;
  XEvent unused;
  XCheckIfEvent(display, &unused, &IsButtonEvent, reinterpret_cast<XPointer>(&found));
  return found;
}

bool IsClockStamp(const XEvent& event, ::Window window, Atom atom) {
  return event.type == PropertyNotify && !event.xproperty.send_event && event.xproperty.window == window &&
         event.xproperty.atom == atom;
}

}  // namespace farhand
}  // namespace vuri
