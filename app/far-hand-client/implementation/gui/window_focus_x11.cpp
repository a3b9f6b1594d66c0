#include "app/far-hand-client/implementation/gui/window_focus_x11.h"

#include <X11/Xatom.h>

#include "libs/os-layer/x11_connection.h"

namespace vuri {
namespace farhand {

bool HasWindowManager(Display* display, ::Window root) {
  return os::x11::WindowProperty(display, root, "_NET_SUPPORTING_WM_CHECK") != None;
}

bool RequestActivation(Display* display, ::Window root, ::Window window) {
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
  if (active == None || !HasWindowManager(display, root)) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = active;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  return true;
}

void PrepareMap(Display* display, ::Window window, bool takesFocus) {
  const Atom userTime = XInternAtom(display, "_NET_WM_USER_TIME", False);
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  if (takesFocus) {
    XDeleteProperty(display, window, userTime);
    XDeleteProperty(display, window, state);
    return;
  }
  long never = 0;
  XChangeProperty(display, window, userTime, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&never), 1);
  Atom states[2] = {XInternAtom(display, "_NET_WM_STATE_ABOVE", False),
                    XInternAtom(display, "_NET_WM_STATE_DEMANDS_ATTENTION", False)};
  XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(states), 2);
  // A map leaves a window where it stands among its siblings, and a window
  // that took the focus since (raised with it) may stand above this one:
  // without a window manager nobody else raises it.
  XRaiseWindow(display, window);
}

void GiveFocusTo(Display* display, ::Window root, ::Window window) {
  os::x11::ErrorTrap trap(display);
  // A window the manager does not manage (override-redirect) is given the
  // focus directly; one it manages is activated through it: a window
  // manager decides who is active.
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return;  // gone meanwhile
  if (attributes.override_redirect || !RequestActivation(display, root, window)) {
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  }
  trap.Finish();
}

void FocusOnClick(Display* display, ::Window window) {
  os::x11::ErrorTrap trap(display);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  trap.Finish();
}

bool IsStillViewable(Display* display, ::Window window) {
  if (!window) return false;
  os::x11::ErrorTrap trap(display, false);
  XWindowAttributes attributes{};
  const bool known = XGetWindowAttributes(display, window, &attributes) != 0;
  trap.Finish(false);
  return known && attributes.map_state == IsViewable;
}

}  // namespace farhand
}  // namespace vuri
