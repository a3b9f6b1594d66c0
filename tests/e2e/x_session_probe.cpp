// A test window for the whole-session checks: it covers the rectangle given
// on the command line, shows a red square on a grey ground, takes the
// keyboard focus and has its own cursor shape (a crosshair), so that the
// operator's cursor message has something to report.
//
//   x_session_probe X Y WIDTH HEIGHT [managed [NAME]]
//
// By default the window is override-redirect: it lies above every window a
// window manager manages. With "managed" it is an ordinary program's window
// that a window manager places, stacks and focuses (at X Y, as the user's
// own choice). NAME names the window (x_session_probe by default).
//
// Standard input, one command a line:
// - "square X Y" moves the square (window coordinates) and answers
//   "MOVED X Y" once the server has drawn it;
// - "fullscreen on" and "fullscreen off" enter and leave full screen as a
//   presentation does (asked of the window manager; without one the window
//   covers the screen and is raised itself) and answer "FULLSCREEN on|off";
// - "above on" and "above off" keep the window above the others or stop
//   doing so: a managed window asks the window manager for the above state
//   and answers "ABOVE on|off" once the manager has set or cleared it
//   (without a manager, at once); while on, the window also raises itself
//   each time another top-level window is mapped (a window mapped raised, or
//   put on top of the above layer by its manager, goes under it again);
// - "popup X Y WIDTH HEIGHT" shows another program's popup (a menu or a
//   notification: override-redirect, pale yellow) over that screen
//   rectangle, raised, and answers "POPUP shown" once it is mapped; it
//   raises itself each time another top-level window is mapped, and closes
//   (is destroyed) on the first button press on it, answering
//   "POPUP pressed <n> <x> <y>" (screen coordinates) for every press that
//   reaches it, the first one included, and "POPUP closed" once it is gone.
//   A new popup replaces one still open.
// Standard output: "READY" once the window is on the screen (viewable: under
// a window manager, its frame mapped too), drawn and given the focus,
// "BUTTON <n> <x> <y>" per button press, "KEY <keysym name>" per key press
// (window coordinates). Ends on end of input.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kSquare = 96;

struct Probe {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  unsigned long grey = 0, red = 0, pale = 0, dark = 0;
  int width = 0, height = 0;
  int square_x = 40, square_y = 40;
  bool above = false;          // keeps itself above the others
  bool above_pending = false;  // "ABOVE" waits for the window manager's state
  Window popup = 0;            // the open popup, 0 for none
  int popup_width = 0, popup_height = 0;
  std::vector<Window> closed;  // popups gone: presses queued for them still count

  void Draw() {
    XSetForeground(display, gc, grey);
    XFillRectangle(display, window, gc, 0, 0, width, height);
    XSetForeground(display, gc, red);
    XFillRectangle(display, window, gc, square_x, square_y, kSquare, kSquare);
    XSync(display, False);
  }

  void DrawPopup() {
    XSetForeground(display, gc, pale);
    XFillRectangle(display, popup, gc, 0, 0, popup_width, popup_height);
    XSetForeground(display, gc, dark);
    XDrawRectangle(display, popup, gc, 0, 0, popup_width - 1, popup_height - 1);
    XSync(display, False);
  }

  bool IsPopup(Window w) const {
    return w != 0 && (w == popup || std::find(closed.begin(), closed.end(), w) != closed.end());
  }
};

unsigned long Colour(Display* display, unsigned short r, unsigned short g, unsigned short b) {
  XColor colour{};
  colour.red = r;
  colour.green = g;
  colour.blue = b;
  XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &colour);
  return colour.pixel;
}

// Whether a window manager runs (it names its check window on the root).
bool HasWindowManager(Display* d) {
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool managed = check != None &&
                       XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data) == Success &&
                       count == 1;
  if (data) XFree(data);
  return managed;
}

// Asks the window manager to add (`on`) or remove the window state `name`.
void AskState(Probe& p, const char* name, bool on) {
  Display* d = p.display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = p.window;
  event.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? 1 : 0;
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(d, name, False));
  event.xclient.data.l[3] = 1;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Whether the window's _NET_WM_STATE holds the state `name`.
bool HasState(Probe& p, const char* name) {
  Display* d = p.display;
  const Atom wanted = XInternAtom(d, name, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(d, p.window, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    found = std::find(atoms, atoms + count, wanted) != atoms + count;
  }
  if (data) XFree(data);
  return found;
}

// Enters or leaves full screen: through the window manager's state where one
// runs, else by covering the screen (the window's rectangle `normal` again on
// leaving).
void FullScreen(Probe& p, bool on, const XRectangle& normal) {
  Display* d = p.display;
  if (HasWindowManager(d)) {
    AskState(p, "_NET_WM_STATE_FULLSCREEN", on);
  } else if (on) {
    p.width = DisplayWidth(d, DefaultScreen(d));
    p.height = DisplayHeight(d, DefaultScreen(d));
    XMoveResizeWindow(d, p.window, 0, 0, static_cast<unsigned>(p.width), static_cast<unsigned>(p.height));
    XRaiseWindow(d, p.window);
  } else {
    p.width = normal.width;
    p.height = normal.height;
    XMoveResizeWindow(d, p.window, normal.x, normal.y, normal.width, normal.height);
  }
  XSync(d, False);
}

void AnswerAbove(Probe& p) {
  p.above_pending = false;
  std::printf("ABOVE %s\n", p.above ? "on" : "off");
}

// Keeps the window above the others (`on`) or stops doing so; the answer
// comes once the window manager's state says so (see the file's comment).
void KeepAbove(Probe& p, bool on) {
  p.above = on;
  if (!HasWindowManager(p.display)) {
    if (on) XRaiseWindow(p.display, p.window);
    XSync(p.display, False);
    AnswerAbove(p);
    return;
  }
  AskState(p, "_NET_WM_STATE_ABOVE", on);
  XSync(p.display, False);
  p.above_pending = true;
  if (HasState(p, "_NET_WM_STATE_ABOVE") == on) AnswerAbove(p);
}

void ClosePopup(Probe& p) {
  if (!p.popup) return;
  XDestroyWindow(p.display, p.popup);
  XSync(p.display, False);
  p.closed.push_back(p.popup);
  p.popup = 0;
  std::printf("POPUP closed\n");
}

void ShowPopup(Probe& p, int x, int y, int width, int height) {
  ClosePopup(p);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = p.pale;
  attributes.event_mask = ExposureMask | ButtonPressMask | StructureNotifyMask;
  p.popup_width = std::max(1, width);
  p.popup_height = std::max(1, height);
  p.popup = XCreateWindow(p.display, DefaultRootWindow(p.display), x, y, static_cast<unsigned>(p.popup_width),
                          static_cast<unsigned>(p.popup_height), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XStoreName(p.display, p.popup, "x_session_probe popup");
  XMapRaised(p.display, p.popup);
  XSync(p.display, False);
}

// Raises the window above its siblings: asked of the window manager as a
// pager would (a program's own raise may be refused as stealing the focus),
// else directly.
void Raise(Probe& p) {
  Display* d = p.display;
  if (!HasWindowManager(d)) {
    XRaiseWindow(d, p.window);
    return;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = p.window;
  event.xclient.message_type = XInternAtom(d, "_NET_RESTACK_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager
  event.xclient.data.l[1] = None;
  event.xclient.data.l[2] = Above;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Another top-level window was mapped: the popup and a window kept above
// go over it again.
void OtherMapped(Probe& p, Window other) {
  if (other == p.window || p.IsPopup(other)) return;
  if (p.above) Raise(p);
  if (p.popup) XRaiseWindow(p.display, p.popup);
  XFlush(p.display);
}

// Whether the window can be seen: mapped, and so are the windows it lies in.
bool Viewable(Probe& p) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(p.display, p.window, &attributes) && attributes.map_state == IsViewable;
}

// Once the window is on the screen: takes the focus, draws and says READY.
// A window manager may map the window before the frame it put it in (i3
// does), and the focus cannot go to a window that cannot be seen (BadMatch),
// so the window's own MapNotify alone does not do; every map and exposure
// until then looks again.
void ReadyOnceViewable(Probe& p, bool& ready) {
  if (ready || !Viewable(p)) return;
  XSetInputFocus(p.display, p.window, RevertToPointerRoot, CurrentTime);
  p.Draw();
  ready = true;
  std::printf("READY\n");
}

void HandleEvent(Probe& p, const XEvent& event, bool& ready) {
  switch (event.type) {
    case MapNotify:
      if (!ready && (event.xmap.window == p.window || event.xmap.event == DefaultRootWindow(p.display))) {
        ReadyOnceViewable(p, ready);
      }
      if (event.xmap.event == DefaultRootWindow(p.display)) {
        OtherMapped(p, event.xmap.window);
      } else if (event.xmap.window == p.popup) {
        p.DrawPopup();
        std::printf("POPUP shown\n");
      }
      break;
    case ConfigureNotify:
      if (event.xconfigure.window == p.window) {
        p.width = event.xconfigure.width;
        p.height = event.xconfigure.height;
      }
      break;
    case Expose:
      if (event.xexpose.window == p.window) {
        if (ready) {
          p.Draw();
        } else {
          ReadyOnceViewable(p, ready);
        }
      }
      if (event.xexpose.window == p.popup) p.DrawPopup();
      break;
    case PropertyNotify:
      if (p.above_pending && event.xproperty.window == p.window &&
          HasState(p, "_NET_WM_STATE_ABOVE") == p.above) {
        AnswerAbove(p);
      }
      break;
    case ButtonPress:
      if (event.xbutton.window == p.window) {
        std::printf("BUTTON %u %d %d\n", event.xbutton.button, event.xbutton.x, event.xbutton.y);
      } else if (p.IsPopup(event.xbutton.window)) {
        std::printf("POPUP pressed %u %d %d\n", event.xbutton.button, event.xbutton.x_root, event.xbutton.y_root);
        if (event.xbutton.window == p.popup) ClosePopup(p);
      }
      break;
    case KeyPress:
      if (event.xkey.window == p.window) {
        const KeySym sym = XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0);
        const char* name = XKeysymToString(sym);
        std::printf("KEY %s\n", name ? name : "?");
      }
      break;
    default:
      break;
  }
  std::fflush(stdout);
}

void HandleCommand(Probe& p, const std::string& line, const XRectangle& normal) {
  int a = 0, b = 0, c = 0, d = 0;
  if (line == "fullscreen on" || line == "fullscreen off") {
    const bool on = line == "fullscreen on";
    FullScreen(p, on, normal);
    std::printf("FULLSCREEN %s\n", on ? "on" : "off");
  } else if (line == "above on" || line == "above off") {
    KeepAbove(p, line == "above on");
  } else if (std::sscanf(line.c_str(), "popup %d %d %d %d", &a, &b, &c, &d) == 4) {
    ShowPopup(p, a, b, c, d);
  } else if (std::sscanf(line.c_str(), "square %d %d", &a, &b) == 2) {
    p.square_x = a;
    p.square_y = b;
    p.Draw();
    std::printf("MOVED %d %d\n", a, b);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bool managed = (argc == 6 || argc == 7) && std::strcmp(argv[5], "managed") == 0;
  if (argc != 5 && !managed) {
    std::fprintf(stderr, "usage: x_session_probe X Y WIDTH HEIGHT [managed [NAME]]\n");
    return 2;
  }
  Probe p;
  p.display = XOpenDisplay(nullptr);
  if (!p.display) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  p.width = std::atoi(argv[3]);
  p.height = std::atoi(argv[4]);
  const int screen = DefaultScreen(p.display);
  p.grey = Colour(p.display, 0x4000, 0x4000, 0x4000);
  p.red = Colour(p.display, 0xffff, 0, 0);
  p.pale = Colour(p.display, 0xffff, 0xf800, 0xc000);
  p.dark = Colour(p.display, 0x2000, 0x2000, 0x2000);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = managed ? False : True;
  attributes.background_pixel = p.grey;
  attributes.event_mask = ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask | PropertyChangeMask;
  attributes.cursor = XCreateFontCursor(p.display, XC_crosshair);
  p.window = XCreateWindow(p.display, RootWindow(p.display, screen), x, y, p.width, p.height, 0, CopyFromParent,
                           InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel | CWEventMask | CWCursor, &attributes);
  XStoreName(p.display, p.window, argc == 7 ? argv[6] : "x_session_probe");
  const XRectangle normal{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(p.width),
                          static_cast<unsigned short>(p.height)};
  if (managed) {
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = USPosition | USSize;
    hints->x = x;
    hints->y = y;
    hints->width = p.width;
    hints->height = p.height;
    XSetWMNormalHints(p.display, p.window, hints);
    XFree(hints);
  }
  // Other top-level windows' maps: a popup, or a window kept above, goes
  // over them again.
  XSelectInput(p.display, RootWindow(p.display, screen), SubstructureNotifyMask);
  p.gc = XCreateGC(p.display, p.window, 0, nullptr);
  XMapRaised(p.display, p.window);
  bool ready = false;
  std::string input;
  for (;;) {
    while (XPending(p.display)) {
      XEvent event;
      XNextEvent(p.display, &event);
      HandleEvent(p, event, ready);
    }
    pollfd fds[2] = {{ConnectionNumber(p.display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(fds, 2, 1000) < 0) break;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char chunk[256];
      const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
      if (n <= 0) break;
      input.append(chunk, static_cast<std::size_t>(n));
      std::size_t end;
      while ((end = input.find('\n')) != std::string::npos) {
        const std::string line = input.substr(0, end);
        input.erase(0, end + 1);
        HandleCommand(p, line, normal);
      }
    }
  }
  XFreeGC(p.display, p.gc);
  XCloseDisplay(p.display);
  return 0;
}
