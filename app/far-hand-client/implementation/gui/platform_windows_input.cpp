#include "app/far-hand-client/implementation/gui/platform_windows.h"

// When the person's input happened: the stamps of presses and keys on the
// toolkit's connection, the server's clock carried to the client's, and
// what the click guard is told of each frame (see input_moments.h).

#include <GLFW/glfw3.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>

#include "app/far-hand-client/implementation/gui/input_times_x11.h"
#include "app/far-hand-client/implementation/gui/window_cover_x11.h"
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

void PlatformWindows::RequestStamp() {
  if (!focus_ || !host_ || stampPending_) return;
  // Asked no earlier than now: a zero-length append changes nothing but
  // comes back stamped with the server's time.
  stampSentAt_ = InputNow();
  XChangeProperty(focus_->display(), glfwGetX11Window(host_), stampAtom_, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
  XFlush(focus_->display());
  stampPending_ = true;
}

void PlatformWindows::NoteKey(GLFWwindow* window, int key, int scancode, int action, PressFrames::Event& event) {
  InputStamp stamp;
  const bool taken = coreTimes_ && coreTimes_->Take(action == GLFW_RELEASE ? KeyRelease : KeyPress,
                                                    glfwGetX11Window(window), static_cast<unsigned>(scancode), stamp);
  // A key another program sent is not the person's: its stamp is whatever
  // that program chose, so it neither counts as the client's key activity
  // nor is ever taken.
  const bool known = taken && !stamp.sent;
  const unsigned long time = stamp.time;
  event.stamped = taken;
  event.sent = taken && stamp.sent;
  event.time = time;
  event.known = known;
  // A modifier alone presses nothing (see AnyKeyActivity).
  if (key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER) return;
  if (known) {
    keys_.Note(time, key, action != GLFW_RELEASE);
    lastKeyTime_ = time;
  } else if (action == GLFW_RELEASE && !taken && keys_.Any()) {
    // The toolkit lets the keys go when the window loses the focus: no
    // longer held from the last stamp on. (A release another program sent
    // lets nothing go.)
    keys_.Note(lastKeyTime_, key, false);
  }
}

bool PlatformWindows::ReadRaw(unsigned long time, bool down) {
  if (presses_.HasRawPress(time, down)) return true;
  if (!focus_ || xiOpcode_ < 0) return false;
  XSync(focus_->display(), False);
  TakeWindowEvents();
  return presses_.HasRawPress(time, down);
}

void PlatformWindows::TakeFrameInput() {
  frame_ = InputMoments();
  frame_.stamped = focus_ && coreTimes_ && xiOpcode_ >= 0;
  framePressFound_ = false;
  const bool any = buttons_.hasPress || !keysDown_.empty();
  const auto before = [this](unsigned long time, unsigned long& at) { return keys_.ActivityBefore(time, at); };
  if (buttons_.hasPress && buttons_.press.button == 0) {
    // The one press this frame hands the interface, judged on its own: a
    // press another program sent is never taken.
    const PressFrames::Event& press = buttons_.press;
    frame_.pressSent = press.sent;
    frame_.press = true;
    frame_.pressKnown = press.stamped && !press.sent && clock_.Known();
    if (frame_.pressKnown) {
      frame_.pressAt = clock_.Earliest(press.time);
      unsigned long at = 0;
      if (before(press.time, at)) frame_.keysBeforePress = clock_.Earliest(at);
      // What stood when it went down: its raw press is on our connection by
      // now, unless read there later than the toolkit read the press.
      framePressTime_ = press.time;
      framePressFound_ = ReadRaw(press.time, true);
    }
  }
  if (!keysDown_.empty()) {
    frame_.keyDown = true;
    frame_.keysKnown = clock_.Known() && std::all_of(keysDown_.begin(), keysDown_.end(),
                                                     [](const Stamped& k) { return k.known; });
    if (frame_.keysKnown) {
      frame_.keyAt = clock_.Earliest(keysDown_.front().time);
      frame_.keyQuiet = std::numeric_limits<double>::infinity();
      for (const Stamped& k : keysDown_) {
        unsigned long at = 0;
        if (before(k.time, at)) frame_.keyQuiet = std::min(frame_.keyQuiet, ServerTimeDiff(k.time, at) / 1000.0);
      }
    }
  }
  keysDown_.clear();
  // The clock's lead is taken again now and then, only when input comes.
  if (any && (!clock_.Known() || InputNow() - clock_.TakenAt() > InputClock::kTrustFor / 2)) RequestStamp();
  frame_.now = InputNow();
}

}  // namespace farhand
}  // namespace vuri
