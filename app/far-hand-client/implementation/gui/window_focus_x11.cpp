#include "app/far-hand-client/implementation/gui/window_focus_x11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "libs/os-layer/x11_connection.h"

namespace vuri {
namespace farhand {

void GiveOwnPlace(Display* display, ::Window window, const ScreenRect& rect) {
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  long supplied = 0;
  XGetWMNormalHints(display, window, hints, &supplied);
  hints->flags |= USPosition | USSize;
  hints->x = rect.x;
  hints->y = rect.y;
  hints->width = rect.width;
  hints->height = rect.height;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

bool IsIconic(Display* display, ::Window window, Atom wmState) {
  os::x11::ErrorTrap trap(display, false);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long state = WithdrawnState;
  if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (format == 32 && count >= 1) state = reinterpret_cast<const long*>(data)[0];
    XFree(data);
  }
  trap.Finish(false);
  return state == IconicState;
}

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
  SetTakesInput(display, window, takesFocus);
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

void SetTakesInput(Display* display, ::Window window, bool takesInput) {
  XWMHints* hints = XGetWMHints(display, window);
  XWMHints fresh{};
  XWMHints* target = hints ? hints : &fresh;
  target->flags |= InputHint;
  target->input = takesInput ? True : False;
  XSetWMHints(display, window, target);
  if (hints) XFree(hints);
}

void GiveKeyboard(Display* own, Display* display, ::Window root, ::Window window) {
  SetTakesInput(own, window, true);
  XSync(own, False);
  GiveFocusTo(display, root, window);
  XFlush(display);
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

void GiveFocusOnClick(Display* display, ::Window window) {
  os::x11::ErrorTrap trap(display);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  trap.Finish();
}

void MarkAsTooltip(Display* display, ::Window window) {
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  Atom tooltip = XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
  XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&tooltip), 1);
  SetTakesInput(display, window, false);
  // No window manager frames, focuses or stacks it (openbox frames even a
  // tooltip's window that it manages).
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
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
