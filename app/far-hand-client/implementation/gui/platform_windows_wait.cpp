#include "app/far-hand-client/implementation/gui/platform_windows.h"

// Waiting for what a frame must see: the toolkit's events, our own
// connection's changes, a wake-up; and the raw presses a frame waits for.

#include <GLFW/glfw3.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include "libs/os-layer/x11_connection.h"

namespace vuri {
namespace farhand {

void PlatformWindows::Wake() {
  if (wake_[1] >= 0) {
    const char byte = 1;
    // A full pipe already wakes the wait.
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
  }
  glfwPostEmptyEvent();
}

bool PlatformWindows::WaitForEvents() {
  if (!focus_ || wake_[0] < 0) return false;
  Display* toolkit = glfwGetX11Display();
  Display* own = focus_->display();
  for (;;) {
    // Each flushes and reads what the connection holds without waiting:
    // another thread's request (the toolkit's wake-up) may have read events
    // off the socket already.
    if (XPending(toolkit) > 0) return true;
    if (XPending(own) > 0) {
      if (TakeOwnEvents()) return true;
      continue;
    }
    pollfd fds[3] = {{ConnectionNumber(toolkit), POLLIN, 0}, {ConnectionNumber(own), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    if (fds[2].revents != 0) {
      char bytes[64];
      while (::read(wake_[0], bytes, sizeof(bytes)) > 0) {
      }
      return true;
    }
    if (fds[0].revents != 0) return true;
    if (fds[1].revents != 0 && TakeOwnEvents()) return true;
  }
}

bool PlatformWindows::ReadRaw(unsigned long time, bool down) {
  if (input_->HasRawPress(time, down)) return true;
  if (!focus_ || !input_->HasRawPresses()) return false;
  XSync(focus_->display(), False);
  TakeWindowEvents();
  return input_->HasRawPress(time, down);
}

}  // namespace farhand
}  // namespace vuri
