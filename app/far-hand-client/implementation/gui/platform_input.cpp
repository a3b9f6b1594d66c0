#include "app/far-hand-client/implementation/gui/platform_input.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <imgui.h>

#include <algorithm>
#include <limits>
#include <utility>

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>

#include "app/far-hand-client/implementation/gui/input_times_x11.h"
#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {

PlatformInput::PlatformInput(Display* toolkit, Display* own, ::Window root, ::Window host,
                             std::function<void()> wake)
    : toolkit_(toolkit), own_(own), host_(host), wake_(std::move(wake)) {
  if (!own_) return;
  stampAtom_ = XInternAtom(own_, "_FAR_HAND_CLIENT_CLOCK", False);
  xiOpcode_ = SelectRawPresses(own_, root);
  if (xiOpcode_ < 0) {
    FH_LOG(kWarning, L"The X server gives no raw presses (XInput 2.2): clicks are judged by when the client's frames "
                     L"see them");
  }
  coreTimes_ = std::make_unique<CoreInputTimes>(toolkit_);
  RequestStamp();
}

PlatformInput::~PlatformInput() = default;

PressFrames::Event PlatformInput::ButtonEvent(GLFWwindow* window, int button, int action) {
  PressFrames::Event event;
  event.window = window;
  event.button = button;
  event.down = action == GLFW_PRESS;
  // The toolkit's button numbers: left, right, middle, then the X server's
  // eighth and on (its fourth to seventh are the wheel's).
  constexpr int kNamed = sizeof(kToolkitToXButton) / sizeof(kToolkitToXButton[0]);
  const unsigned xButton = button < kNamed ? kToolkitToXButton[button] : static_cast<unsigned>(button) + 5;
  InputStamp stamp;
  if (coreTimes_ && coreTimes_->Take(event.down ? ButtonPress : ButtonRelease, glfwGetX11Window(window), xButton,
                                     stamp)) {
    // Where it happened on the screen, as the event itself says: not where
    // later motion of the same batch took the pointer, nor where the window
    // stands by the time a held-up frame sees it (a drag of the title bar
    // would lose its first step).
    event.x = static_cast<float>(stamp.x);
    event.y = static_cast<float>(stamp.y);
    event.stamped = true;
    event.time = stamp.time;
    event.sent = stamp.sent;
    event.foreign = stamp.sent;
  } else {
    // One the toolkit made up (it lets the buttons go when a window loses
    // the focus): where the pointer is now.
    int x = 0, y = 0;
    double px = 0.0, py = 0.0;
    glfwGetWindowPos(window, &x, &y);
    glfwGetCursorPos(window, &px, &py);
    event.x = static_cast<float>(x + px);
    event.y = static_cast<float>(y + py);
    // Where the server's stamps are read, every event of the server's has
    // one.
    event.foreign = coreTimes_ != nullptr;
  }
  return event;
}

PressFrames::Event PlatformInput::KeyEvent(GLFWwindow* window, int key, int scancode, int action, int mods) {
  // It waits in the one queue with the buttons: a key typed after a click
  // that a held-up frame has not handed yet must not act before it.
  PressFrames::Event event;
  event.kind = PressFrames::Event::kKey;
  event.window = window;
  event.key = key;
  event.scancode = scancode;
  event.action = action;
  event.mods = mods;
  event.down = action != GLFW_RELEASE;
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
  if (key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER) return event;
  if (known) {
    keys_.Note(time, key, action != GLFW_RELEASE);
    lastKeyTime_ = time;
  } else if (action == GLFW_RELEASE && !taken && keys_.Any()) {
    // The toolkit lets the keys go when the window loses the focus: no
    // longer held from the last stamp on. (A release another program sent
    // lets nothing go.)
    keys_.Note(lastKeyTime_, key, false);
  }
  return event;
}

PressFrames::Event PlatformInput::CharEvent(GLFWwindow* window, unsigned codepoint) {
  PressFrames::Event event;
  event.kind = PressFrames::Event::kChar;
  event.window = window;
  event.codepoint = codepoint;
  return event;
}

void PlatformInput::Settle() {
  bool any = false;
  for (int b = 0; b < PressFrames::kButtons; ++b) any = any || presses_.Down(b);
  if (!any) return;
  bool up[PressFrames::kButtons] = {};
  if (!ButtonsUp(toolkit_, xiOpcode_ >= 0, up)) return;
  // The answer came after every event the server sent the toolkit before
  // it: a button event among them is the toolkit's to deliver first, in the
  // next frame, which asks again.
  if (ButtonEventQueued(toolkit_)) {
    wake_();
    return;
  }
  presses_.Settle(up);
}

const PressFrames::Frame& PlatformInput::HandFrame() {
  frame_ = presses_.Take();
  if (frame_.more) wake_();
  for (const PressFrames::Event& key : frame_.keys) HandKey(key);
  ImGuiIO& io = ImGui::GetIO();
  for (int b = 0; b < PressFrames::kButtons; ++b) io.MouseDown[b] = frame_.down[b];
  // Keys released after a press that the last frame handed come up now;
  // those released after one this frame hands in the next frame, which is
  // asked for.
  for (const HeldKeyReleases::Release& r : releases_.TakeDue()) {
    ImGui_ImplGlfw_KeyCallback(static_cast<GLFWwindow*>(r.window), r.key, r.scancode, GLFW_RELEASE, r.mods);
  }
  if (releases_.Waiting()) wake_();
  return frame_;
}

void PlatformInput::HandKey(const PressFrames::Event& event) {
  GLFWwindow* window = static_cast<GLFWwindow*>(const_cast<void*>(event.window));
  if (event.kind == PressFrames::Event::kChar) {
    ImGui_ImplGlfw_CharCallback(window, event.codepoint);
    return;
  }
  // A modifier alone presses nothing (see AnyKeyActivity).
  const bool modifier = event.key >= GLFW_KEY_LEFT_SHIFT && event.key <= GLFW_KEY_RIGHT_SUPER;
  if (event.action == GLFW_PRESS && !modifier) keysDown_.push_back(Stamped{event.time, event.known});
  if (event.key >= 0) {
    if (event.action == GLFW_PRESS) {
      releases_.NotePress();
    } else if (event.action == GLFW_RELEASE && releases_.Hold(window, event.key, event.scancode, event.mods)) {
      return;
    }
  }
  ImGui_ImplGlfw_KeyCallback(window, event.key, event.scancode, event.action, event.mods);
}

bool PlatformInput::TakeRaw(XEvent& event, unsigned long& time, bool& down) {
  return own_ && RawButton(own_, xiOpcode_, event, time, down);
}

void PlatformInput::RequestStamp() {
  if (!own_ || !host_ || stampPending_) return;
  // Asked no earlier than now: a zero-length append changes nothing but
  // comes back stamped with the server's time.
  stampSentAt_ = InputNow();
  XChangeProperty(own_, host_, stampAtom_, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
  XFlush(own_);
  stampPending_ = true;
}

bool PlatformInput::TakeClockStamp(const XEvent& event) {
  if (!IsClockStamp(event, host_, stampAtom_)) return false;
  if (stampPending_) {
    stampPending_ = false;
    clock_.NoteStamp(stampSentAt_, event.xproperty.time);
  }
  return true;
}

void PlatformInput::TakeFrameMoments(const std::function<bool(unsigned long, bool)>& readRaw) {
  moments_ = InputMoments();
  moments_.stamped = own_ && coreTimes_ && xiOpcode_ >= 0;
  framePressFound_ = false;
  const bool any = frame_.hasPress || !keysDown_.empty();
  const auto before = [this](unsigned long time, unsigned long& at) { return keys_.ActivityBefore(time, at); };
  if (frame_.hasPress && frame_.press.button == 0) {
    // The one press this frame hands the interface, judged on its own: a
    // press another program sent is never taken.
    const PressFrames::Event& press = frame_.press;
    moments_.pressSent = press.sent;
    moments_.press = true;
    moments_.pressKnown = press.stamped && !press.sent && clock_.Known();
    if (moments_.pressKnown) {
      moments_.pressAt = clock_.Earliest(press.time);
      unsigned long at = 0;
      if (before(press.time, at)) moments_.keysBeforePress = clock_.Earliest(at);
      // What stood when it went down: its raw press is on our connection by
      // now, unless read there later than the toolkit read the press.
      framePressTime_ = press.time;
      framePressFound_ = readRaw(press.time, true);
    }
  }
  if (!keysDown_.empty()) {
    moments_.keyDown = true;
    moments_.keysKnown = clock_.Known() && std::all_of(keysDown_.begin(), keysDown_.end(),
                                                       [](const Stamped& k) { return k.known; });
    if (moments_.keysKnown) {
      moments_.keyAt = clock_.Earliest(keysDown_.front().time);
      moments_.keyQuiet = std::numeric_limits<double>::infinity();
      for (const Stamped& k : keysDown_) {
        unsigned long at = 0;
        if (before(k.time, at)) moments_.keyQuiet = std::min(moments_.keyQuiet, ServerTimeDiff(k.time, at) / 1000.0);
      }
    }
  }
  keysDown_.clear();
  // The clock's lead is taken again now and then, only when input comes.
  if (any && (!clock_.Known() || InputNow() - clock_.TakenAt() > InputClock::kTrustFor / 2)) RequestStamp();
  moments_.now = InputNow();
}

WindowMoments PlatformInput::Moments(const void* window) const {
  if (!framePressFound_) return WindowMoments();
  return presses_.At(framePressTime_, window);
}

void PlatformInput::Forget(const void* window, void* replacement) {
  presses_.Forget(window, replacement);
  // Its held key releases still come, or the keys would stay down for the
  // interface and no window would take a key again.
  releases_.Retarget(const_cast<void*>(window), replacement);
}

}  // namespace farhand
}  // namespace vuri
