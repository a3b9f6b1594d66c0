#include "app/far-hand-client/implementation/gui/platform_windows.h"

// Waiting for what a frame must see: the toolkit's events, our own
// connection's changes, a wake-up; and the raw presses a frame waits for.

#include <GLFW/glfw3.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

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

void PlatformWindows::PaceFrames(bool held) {
  pacing_ = held;
  lastFrameAt_ = InputNow();
}

bool PlatformWindows::FrameDue() {
  if (!pacing_) return true;
  const double wait = lastFrameAt_ + FrameSeconds() - InputNow();
  if (wait > 0) ::usleep(static_cast<useconds_t>(std::ceil(wait * 1e6)));
  return true;
}

bool PlatformWindows::WaitForEvents() {
  if (!focus_ || wake_[0] < 0) return false;
  Display* toolkit = glfwGetX11Display();
  Display* own = focus_->display();
  // While a press is held, when the server is next asked about the buttons.
  double askAt = InputNow() + FrameSeconds();
  for (;;) {
    // Each flushes and reads what the connection holds without waiting:
    // another thread's request (the toolkit's wake-up) may have read events
    // off the socket already.
    if (XPending(toolkit) > 0) return FrameDue();
    if (XPending(own) > 0) {
      if (TakeOwnEvents()) return FrameDue();
      continue;
    }
    int timeout = -1;
    if (pacing_) timeout = std::max(0, static_cast<int>(std::ceil((askAt - InputNow()) * 1000.0)));
    pollfd fds[3] = {{ConnectionNumber(toolkit), POLLIN, 0}, {ConnectionNumber(own), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int ready = ::poll(fds, 3, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    if (ready == 0) {
      // A still press: only a release the client never saw needs a frame.
      askAt = InputNow() + FrameSeconds();
      input_->Settle();
      if (input_->Waiting()) return FrameDue();
      continue;
    }
    if (fds[2].revents != 0) {
      char bytes[64];
      while (::read(wake_[0], bytes, sizeof(bytes)) > 0) {
      }
      return FrameDue();
    }
    if (fds[0].revents != 0) return FrameDue();
    if (fds[1].revents != 0 && TakeOwnEvents()) return FrameDue();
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
