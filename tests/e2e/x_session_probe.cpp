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
// Standard input, one command a line: "square X Y" moves the square (window
// coordinates) and answers "MOVED X Y" once the server has drawn it;
// "fullscreen on" and "fullscreen off" enter and leave full screen as a
// presentation does (asked of the window manager; without one the window
// covers the screen and is raised itself) and answer "FULLSCREEN on|off".
// Standard output: "READY" once mapped, "BUTTON <n> <x> <y>" per button press,
// "KEY <keysym name>" per key press (window coordinates). Ends on end of input.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int kSquare = 96;

struct Probe {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  unsigned long grey = 0, red = 0;
  int width = 0, height = 0;
  int square_x = 40, square_y = 40;

  void Draw() {
    XSetForeground(display, gc, grey);
    XFillRectangle(display, window, gc, 0, 0, width, height);
    XSetForeground(display, gc, red);
    XFillRectangle(display, window, gc, square_x, square_y, kSquare, kSquare);
    XSync(display, False);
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

// Enters or leaves full screen: through the window manager's state where one
// runs, else by covering the screen (the window's rectangle `normal` again on
// leaving).
void FullScreen(Probe& p, bool on, const XRectangle& normal) {
  Display* d = p.display;
  const Window root = DefaultRootWindow(d);
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool managed = check != None &&
                       XGetWindowProperty(d, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                          &data) == Success &&
                       count == 1;
  if (data) XFree(data);
  if (managed) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = p.window;
    event.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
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
  XSetWindowAttributes attributes{};
  attributes.override_redirect = managed ? False : True;
  attributes.background_pixel = p.grey;
  attributes.event_mask = ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask;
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
  p.gc = XCreateGC(p.display, p.window, 0, nullptr);
  XMapRaised(p.display, p.window);
  bool ready = false;
  std::string input;
  for (;;) {
    while (XPending(p.display)) {
      XEvent event;
      XNextEvent(p.display, &event);
      if (event.type == MapNotify && !ready) {
        XSetInputFocus(p.display, p.window, RevertToPointerRoot, CurrentTime);
        p.Draw();
        ready = true;
        std::printf("READY\n");
      } else if (event.type == ConfigureNotify) {
        p.width = event.xconfigure.width;
        p.height = event.xconfigure.height;
      } else if (event.type == Expose) {
        p.Draw();
      } else if (event.type == ButtonPress) {
        std::printf("BUTTON %u %d %d\n", event.xbutton.button, event.xbutton.x, event.xbutton.y);
      } else if (event.type == KeyPress) {
        const KeySym sym = XLookupKeysym(&event.xkey, 0);
        const char* name = XKeysymToString(sym);
        std::printf("KEY %s\n", name ? name : "?");
      }
      std::fflush(stdout);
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
        int sx = 0, sy = 0;
        if (line == "fullscreen on" || line == "fullscreen off") {
          const bool on = line == "fullscreen on";
          FullScreen(p, on, normal);
          std::printf("FULLSCREEN %s\n", on ? "on" : "off");
          std::fflush(stdout);
        } else if (std::sscanf(line.c_str(), "square %d %d", &sx, &sy) == 2) {
          p.square_x = sx;
          p.square_y = sy;
          p.Draw();
          std::printf("MOVED %d %d\n", sx, sy);
          std::fflush(stdout);
        }
      }
    }
  }
  XCloseDisplay(p.display);
  return 0;
}
