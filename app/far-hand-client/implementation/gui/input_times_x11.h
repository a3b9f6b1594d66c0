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
// SelectRawPresses and RawLeftButton give the raw presses and releases of
// every pointer, wherever they land, on a connection of the client's own:
// there they come in the server's order among the root window's
// substructure events, so the client knows what stood on the screen when a
// button went down or up. Raw events carry the physical button, before the
// server's pointer mapping: the person's first button is the one the
// mapping makes the logical first (a left-handed mapping swaps them).
//
// Main thread only, but for the hook, which Xlib calls with the display
// locked on whichever thread reads the events.

#include <X11/Xlib.h>

#include <deque>
#include <mutex>
#include <vector>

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
// The server's pointer mapping (XGetPointerMapping): entry i is the logical
// button of physical button i + 1. Read again on a MappingNotify of the pointer.
std::vector<unsigned char> ReadPointerMapping(Display* display);
// The logical button that physical button `physical` stands for under
// `mapping`; 0 when the mapping disables it. A button past the mapping (or
// an empty one) is its own.
unsigned LogicalButton(const std::vector<unsigned char>& mapping, unsigned physical);
// Whether `event` (read on that connection) is a raw press (`down`) or
// release of the logical first button under `mapping`; `time` its stamp.
bool RawLeftButton(Display* display, int opcode, XEvent& event, const std::vector<unsigned char>& mapping,
                   unsigned long& time, bool& down);

// Whether `event` is the server's answer to a stamp request: a change of
// property `atom` on `window` that the server itself reports. One that
// another program sent, with whatever time it likes, never sets the clock.
bool IsClockStamp(const XEvent& event, ::Window window, Atom atom);

}  // namespace farhand
}  // namespace vuri
