#pragma once

// The X server's stamps of the person's input, which the toolkit's
// callbacks do not pass on.
//
// CoreInputTimes takes the stamp of each button and key event as Xlib turns
// it from the wire into an XEvent on the toolkit's connection (before the
// toolkit reads it), with where a button event happened and whether another
// program sent it (XSendEvent: not the person's, whatever its stamp says),
// and hands them out in the order the toolkit's callbacks come: a callback's
// event is the oldest of its kind and window not yet taken, and every event
// read before it has been handled (or dropped) by the toolkit by then.
//
// SelectRawPresses and RawButton give the raw presses and releases of
// every pointer, wherever they land, on a connection of the client's own:
// there they come in the server's order among the root window's
// substructure events, so the client knows what stood on the screen when a
// button went down or up. A raw event and the core event it became carry
// the same stamp: that, not the button's number, pairs them, since a raw
// event's button is the physical one, before any mapping (the device's own,
// the server's) that may make it the person's first.
//
// Main thread only, but for the hook, which Xlib calls with the display
// locked on whichever thread reads the events.

#include <X11/Xlib.h>

#include <deque>
#include <mutex>

namespace vuri {
namespace farhand {

// What the server told of one input event.
struct InputStamp {
  unsigned long time = 0;  // the server's stamp; another program's if `sent`
  int x = 0, y = 0;        // a button event's place on the screen (root coordinates)
  bool sent = false;       // another program sent it (XSendEvent)
};

class CoreInputTimes {
 public:
  // Hooks ButtonPress, ButtonRelease, KeyPress and KeyRelease on `display`;
  // one instance at a time per process.
  explicit CoreInputTimes(Display* display);
  // Puts Xlib's own converters back.
  ~CoreInputTimes();
  CoreInputTimes(const CoreInputTimes&) = delete;
  CoreInputTimes& operator=(const CoreInputTimes&) = delete;

  // The stamp of the oldest event not yet taken of `type` for `window` with
  // `detail` (the button, or the key code); every event read before it is
  // dropped. False when there is none (the toolkit made the event up).
  bool Take(int type, unsigned long window, unsigned detail, InputStamp& stamp);

  // Called by the hook.
  void Note(int type, unsigned long window, unsigned detail, const InputStamp& stamp);

  static constexpr std::size_t kKept = 256;

 private:
  struct Stamp {
    int type;
    unsigned long window;
    unsigned detail;
    InputStamp stamp;
  };
  Display* display_;
  std::mutex mutex_;
  std::deque<Stamp> stamps_;  // in the order Xlib read them
};

// Selects the raw button presses and releases of every device on `root`
// (XInput 2.2, which delivers them during grabs too). Returns the
// extension's opcode, or -1 when the server lacks it.
int SelectRawPresses(Display* display, ::Window root);
// Whether `event` (read on that connection) is a raw press (`down`) or
// release of any button; `time` its stamp. The raw event carries the
// physical button, before the device's own map and the server's pointer
// mapping: it is paired with the core event of the same stamp, whatever
// button that turned out to be.
bool RawButton(Display* display, int opcode, XEvent& event, unsigned long& time, bool& down);

// The toolkit's buttons (left, right, middle, then the X server's eighth and
// ninth) by the X server's button numbers.
constexpr unsigned kToolkitToXButton[] = {1, 3, 2, 8, 9};
// Which of the toolkit's buttons the server says are up now (`up[b]`, one
// for each of kToolkitToXButton), from the client pointer's state: XInput 2
// knows every button, the core protocol the first five only (the others
// are then not told up). A round trip; false when the server did not answer.
bool ButtonsUp(Display* display, bool xinput2, bool up[5]);
// Whether a button event waits in the connection's queue, read but not yet
// delivered to the toolkit.
bool ButtonEventQueued(Display* display);

// Whether `event` is the server's answer to a stamp request: a change of
// property `atom` on `window` that the server itself reports. One that
// another program sent, with whatever time it likes, never sets the clock.
bool IsClockStamp(const XEvent& event, ::Window window, Atom atom);

}  // namespace farhand
}  // namespace vuri
