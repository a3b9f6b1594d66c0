#include "libs/os-layer/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>

namespace vuri::os::x11 {
namespace {

// Connections opened by Connection and the first error caught on each while
// a trap is set (-1: no trap set).
std::mutex g_errors_mutex;
std::map<Display*, int>* g_errors = nullptr;
// The handler that was in place before ours; errors of other connections go
// there.
std::atomic<XErrorHandler> g_previous_handler{nullptr};
// Connections of others whose errors are reported here instead (guarded by
// g_errors_mutex).
std::map<Display*, ErrorReport>* g_reported = nullptr;

int HandleError(Display* display, XErrorEvent* event) {
  {
    std::lock_guard<std::mutex> lock(g_errors_mutex);
    auto it = g_errors->find(display);
    if (it != g_errors->end()) {
      if (it->second == Success) it->second = event->error_code;
      // Errors outside a trap are dropped too: a failed request of ours
      // reports its failure through its own result.
      return 0;
    }
    auto reported = g_reported->find(display);
    if (reported != g_reported->end()) {
      if (reported->second) reported->second(*event);
      return 0;
    }
  }
  const XErrorHandler previous = g_previous_handler.load();
  return previous ? previous(display, event) : 0;
}

using SetErrorHandlerFunction = XErrorHandler (*)(XErrorHandler);

// Xlib's own XSetErrorHandler (the one below stands in front of it).
SetErrorHandlerFunction RealSetErrorHandler() {
  static const SetErrorHandlerFunction real =
      reinterpret_cast<SetErrorHandlerFunction>(dlsym(RTLD_NEXT, "XSetErrorHandler"));
  return real;
}

// Set once our handler was first put in place.
std::atomic<bool> g_handler_set{false};

// Puts our handler in place, again if somebody replaced it meanwhile (a
// window toolkit may set its own for a while and then reset the default).
void EnsureHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Both live as long as the process.
    g_errors = new std::map<Display*, int>();
    g_reported = new std::map<Display*, ErrorReport>();
  });
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  const XErrorHandler previous = RealSetErrorHandler()(HandleError);
  if (previous != HandleError) g_previous_handler = previous;
  g_handler_set = true;
}

// The ending that the loss of the server goes to; never freed.
std::atomic<DisplayLoss*> g_display_loss{nullptr};

// Xlib's reason for a broken connection, in the words of its default I/O
// error handler: a stream that the server ended ("explicit kill or server
// shutdown": the server went away, or a client killed ours with XKillClient,
// as `xdotool windowkill` on one of our windows does, while the server stays)
// or the system's error. The server's end of the stream leaves EPIPE, or
// EAGAIN from the last read with nothing left to read.
std::string XlibReason(Display* display, int error) {
  bool ended = error == EPIPE;
  if (error == EAGAIN) {
    int pending = 0;
    ended = ioctl(ConnectionNumber(display), FIONREAD, &pending) == 0 && pending == 0;
  }
  if (ended) return "explicit kill or server shutdown";
  return "fatal IO error " + std::to_string(error) + " (" + std::generic_category().message(error) + ")";
}

// What broke, for the log: the server's name, the thread that met it and
// Xlib's reason.
std::string DescribeLoss(Display* display, int error) {
  char thread[16] = "";
  pthread_getname_np(pthread_self(), thread, sizeof thread);
  const char* server = DisplayString(display);
  return "the connection to the X server \"" + std::string(server ? server : "") + "\" broke on thread \"" +
         thread + "\" (Xlib: " + XlibReason(display, error) + ")";
}

// Xlib's I/O error handler, for every connection of the process. Xlib ends
// the process when it returns, which only a test's ending lets it do.
int HandleIOError(Display* display) {
  const int error = errno;
  if (DisplayLoss* loss = g_display_loss.load()) loss->Meet(DescribeLoss(display, error));
  return 0;
}

}  // namespace

void InitThreads() {
  static std::once_flag once;
  std::call_once(once, [] { XInitThreads(); });
}

void ReportErrors(Display* display, ErrorReport report) {
  EnsureHandler();
  std::lock_guard<std::mutex> lock(g_errors_mutex);
  if (report) {
    (*g_reported)[display] = std::move(report);
  } else {
    g_reported->erase(display);
  }
}

void KeepErrorHandler() { EnsureHandler(); }

void RouteDisplayLoss(std::unique_ptr<DisplayLoss> loss) {
  InitThreads();
  g_display_loss.store(loss.release());
  XSetIOErrorHandler(HandleIOError);
}

std::unique_ptr<Connection> Connection::Open(const std::string& name) {
  InitThreads();
  EnsureHandler();
  Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!display) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_errors_mutex);
    (*g_errors)[display] = -1;
  }
  return std::unique_ptr<Connection>(new Connection(display));
}

Connection::~Connection() {
  XCloseDisplay(display_);
  std::lock_guard<std::mutex> lock(g_errors_mutex);
  g_errors->erase(display_);
}

ErrorTrap::ErrorTrap(Display* display, bool settle) : display_(display) {
  EnsureHandler();
  if (settle) XSync(display_, False);
  std::lock_guard<std::mutex> lock(g_errors_mutex);
  (*g_errors)[display_] = Success;
}

ErrorTrap::~ErrorTrap() {
  if (!finished_) Finish(false);
}

int ErrorTrap::Finish(bool sync) {
  if (sync) XSync(display_, False);
  finished_ = true;
  std::lock_guard<std::mutex> lock(g_errors_mutex);
  int& slot = (*g_errors)[display_];
  const int code = slot;
  slot = -1;
  return code < 0 ? Success : code;
}

::Window WindowProperty(Display* display, ::Window window, const char* name) {
  const Atom property = XInternAtom(display, name, True);
  if (property == None) return None;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) != Success ||
      data == nullptr) {
    return None;
  }
  ::Window named = None;
  if (type == XA_WINDOW && format == 32 && count == 1) {
    named = static_cast<::Window>(*reinterpret_cast<const unsigned long*>(data));  // 32-bit items come as long
  }
  XFree(data);
  return named;
}

std::vector<Monitor> ListMonitors(Display* display) {
  std::vector<Monitor> monitors;
  Window root = DefaultRootWindow(display);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (XRRQueryExtension(display, &event_base, &error_base) && XRRQueryVersion(display, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; info && i < count; ++i) {
      Monitor m;
      if (char* name = info[i].name ? XGetAtomName(display, info[i].name) : nullptr) {
        m.name = name;
        XFree(name);
      }
      m.x = info[i].x;
      m.y = info[i].y;
      m.width = info[i].width;
      m.height = info[i].height;
      m.primary = info[i].primary;
      monitors.push_back(m);
    }
    if (info) XRRFreeMonitors(info);
  }
  if (monitors.empty()) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, root, &attributes)) {
      Monitor m;
      m.width = attributes.width;
      m.height = attributes.height;
      m.primary = true;
      monitors.push_back(m);
    }
  }
  return monitors;
}

Point GlobalOrigin(const std::vector<Monitor>& monitors) {
  for (const Monitor& m : monitors) {
    if (m.primary) return {m.x, m.y};
  }
  if (!monitors.empty()) return {monitors.front().x, monitors.front().y};
  return {};
}

}  // namespace vuri::os::x11

// A window toolkit resets the process-wide handler to Xlib's default (which
// ends the process) each time it has trapped errors of its own, as it does
// while it makes a window. An error that another thread's connection reads
// in that moment would end the client. Once our handler has been put in
// place, a reset to the default puts ours back instead; any other handler is
// set as asked.
extern "C" XErrorHandler XSetErrorHandler(XErrorHandler handler) {
  const auto real = vuri::os::x11::RealSetErrorHandler();
  if (!real) return nullptr;
  if (!handler && vuri::os::x11::g_handler_set) handler = vuri::os::x11::HandleError;
  return real(handler);
}
