// What every X11 backend shares: opening a connection of its own, trapping
// protocol errors instead of letting Xlib end the process, sending the loss
// of the server to the process's one ending, and the mapping between the
// server's root coordinates and the global desktop space.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libs/os-layer/display_loss.h"
#include "libs/os-layer/geometry.h"

namespace vuri::os::x11 {

// Turns on Xlib's thread support once per process. Call it before anything
// else in the process talks to Xlib (the window toolkit included); opening a
// connection below calls it too.
void InitThreads();

// One connection to an X server, closed on destruction. Each backend object
// owns its own connection, so backends used on different threads never share
// one.
class Connection {
 public:
  // `name` empty: $DISPLAY. Null when the server cannot be reached.
  static std::unique_ptr<Connection> Open(const std::string& name);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* display() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }

 private:
  explicit Connection(Display* display) : display_(display) {}
  Display* display_;
};

// Collects the protocol errors of one connection between construction and
// Finish, instead of the default handler's report and exit. Errors of
// connections not opened by Connection go to the handler that was there
// before. Opening a connection and setting a trap put the process-wide
// handler back in place when somebody replaced it. Requests that wait for a reply have reported their error when they
// return; for the others, Finish synchronises first.
class ErrorTrap {
 public:
  // `settle`: first wait for the server to have handled every earlier
  // request, so that their errors are not counted (a round trip; callers
  // whose earlier requests all waited for replies can skip it).
  explicit ErrorTrap(Display* display, bool settle = true);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // The first error code caught (Success when none); `sync` waits for the
  // server to have handled every request sent so far.
  int Finish(bool sync = true);

 private:
  Display* display_;
  bool finished_ = false;
};

// Protocol errors of `display`, a connection opened by somebody else (a
// window toolkit's), go to `report` instead of the default handler's report
// and exit: a request that named a window another client destroyed is then
// survived. A null `report` ends that. `report` runs on the thread that
// reads the connection, with the handler's lock held: it must not call
// back into this file.
using ErrorReport = std::function<void(const XErrorEvent&)>;
void ReportErrors(Display* display, ErrorReport report);
// Puts the process-wide handler back in place when somebody replaced it (a
// toolkit that resets the default after trapping errors of its own). Cheap:
// no request is sent.
void KeepErrorHandler();

// Sends the loss of the X server, met on any connection of the process (ours
// and a window toolkit's), to `loss`: each thread that meets a broken
// connection calls loss->Meet with what broke (the server's name, the thread
// and Xlib's reason: "explicit kill or server shutdown" when the server ended
// the stream, which it does when it goes away and when a client kills ours,
// else the system's error), in place of Xlib's default handler, which ends
// the process with exit() on whichever thread meets it first while the others
// still run. Call it once at start-up, before other threads talk to Xlib;
// `loss` lives as long as the process.
void RouteDisplayLoss(std::unique_ptr<DisplayLoss> loss);

// The window that the property `name` of `window` names (a property of type
// WINDOW holding one window, such as the root's _NET_ACTIVE_WINDOW); None
// when the property is absent or holds anything else.
::Window WindowProperty(Display* display, ::Window window, const char* name);

// One monitor as the server lists it, in root coordinates.
struct Monitor {
  std::string name;
  int x = 0, y = 0;
  int width = 0, height = 0;
  bool primary = false;
};

// The server's monitors (RandR 1.5), primary first as the server orders them;
// without RandR monitors, one monitor covering the root window.
std::vector<Monitor> ListMonitors(Display* display);

// The root coordinates of the global origin: the top-left corner of the
// primary monitor (of the first one when none is marked primary).
Point GlobalOrigin(const std::vector<Monitor>& monitors);

}  // namespace vuri::os::x11
