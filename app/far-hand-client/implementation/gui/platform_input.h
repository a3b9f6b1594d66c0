#pragma once

// The person's input on its way from the toolkit to the interface.
//
// The toolkit's callbacks (buttons, keys, characters) become events of one
// queue (PressFrames) with the X server's stamps and places, taken from the
// toolkit's connection as Xlib reads them (CoreInputTimes). The raw presses
// and releases of every pointer come on the client's own connection, in the
// server's order among the windows' changes; the platform windows read that
// connection and note, at each one, what stood for their windows
// (NoteRawPress). The buttons follow the X server: while a button is down
// for the interface, the server is asked whether it still is (Settle), so a
// release it gave another client does not hold the interface's input for
// good. Each frame, the queue hands the interface its share (HandFrame):
// keys and characters through the interface library's callbacks, with key
// releases held for a frame where a batch pressed and let go a key
// (HeldKeyReleases), and the buttons' state; what the click guard is told of
// the frame's moments is taken last (TakeFrameMoments).
//
// What the platform windows do with a frame's presses (which window holds
// the pointer, which takes the keyboard, where the pointer is seen) stays
// theirs. The X requests this takes are in input_times_x11.h.
//
// Main thread only, inside the GUI context's frame, but for Wake.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <X11/Xlib.h>

#include "app/far-hand-client/implementation/gui/held_key_releases.h"
#include "app/far-hand-client/implementation/gui/input_moments.h"
#include "app/far-hand-client/implementation/gui/press_frames.h"

struct GLFWwindow;

namespace vuri {
namespace farhand {

class CoreInputTimes;

class PlatformInput {
 public:
  // `toolkit`: the toolkit's connection. `own`: a connection of the
  // client's own (null: none, and nothing is stamped), on which `host` (the
  // hidden host window) reports its property changes, the stamps of the
  // server's clock. `wake` asks for a frame.
  PlatformInput(Display* toolkit, Display* own, ::Window root, ::Window host, std::function<void()> wake);
  ~PlatformInput();
  PlatformInput(const PlatformInput&) = delete;
  PlatformInput& operator=(const PlatformInput&) = delete;

  // The toolkit's callbacks as events of the one queue, with their stamps
  // and places; the caller adds them (Add).
  PressFrames::Event ButtonEvent(GLFWwindow* window, int button, int action);
  PressFrames::Event KeyEvent(GLFWwindow* window, int key, int scancode, int action, int mods);
  PressFrames::Event CharEvent(GLFWwindow* window, unsigned codepoint);
  void Add(const PressFrames::Event& event) { presses_.Add(event); }
  // Whether events wait to be handed in a frame.
  bool Waiting() const { return presses_.Waiting(); }

  // Before the frame is handed, and between frames while a press is held:
  // while a button is down for the interface, asks the server whether it
  // still is (a round trip on the toolkit's connection).
  void Settle();
  // Hands the interface this frame's keys, characters and buttons (their
  // state, not the pointer's place), and the key releases that are due.
  const PressFrames::Frame& HandFrame();
  // What the last HandFrame handed.
  const PressFrames::Frame& Frame() const { return frame_; }

  // Whether `event`, read on the client's own connection, is a raw press
  // (`down`) or release stamped `time`.
  bool TakeRaw(XEvent& event, unsigned long& time, bool& down);
  void NoteRawPress(unsigned long time, std::vector<PressFrames::Sight> sights, bool down) {
    presses_.NoteRawPress(time, std::move(sights), down);
  }
  bool HasRawPress(unsigned long time, bool down) const { return presses_.HasRawPress(time, down); }
  // Where `window` stood at the raw press (`down`) or release stamped `time`.
  bool PlaceAt(unsigned long time, bool down, const void* window, int& x, int& y) const {
    return presses_.PlaceAt(time, down, window, x, y);
  }
  // Whether the server's input extension gives raw presses.
  bool HasRawPresses() const { return xiOpcode_ >= 0; }

  // Asks the server for a stamp of its clock (a property change on the host
  // window) unless one is on its way.
  void RequestStamp();
  // Whether `event` (of the host window, on the client's own connection) is
  // the server's answer to a stamp request; the clock takes it.
  bool TakeClockStamp(const XEvent& event);

  // After HandFrame: what the guard is told of the frame's moments.
  // `readRaw(time, down)` tells whether the raw press (or release) stamped
  // `time` was read on the client's own connection, reading it if needed.
  void TakeFrameMoments(const std::function<bool(unsigned long, bool)>& readRaw);
  const InputMoments& FrameMoments() const { return moments_; }
  // What stood for `window` when the frame's press went down.
  WindowMoments Moments(const void* window) const;

  // `window` goes: its waiting keys and held key releases go to
  // `replacement`, so that no key stays down for the interface.
  void Forget(const void* window, void* replacement);

 private:
  // Hands the interface a key or character that the queue hands this frame.
  void HandKey(const PressFrames::Event& event);

  Display* toolkit_;
  Display* own_;
  ::Window host_;
  std::function<void()> wake_;
  // The stamps of input on the toolkit's connection, the raw presses on
  // ours (the input extension's opcode; -1: none) and the server's clock.
  std::unique_ptr<CoreInputTimes> coreTimes_;
  int xiOpcode_ = -1;
  InputClock clock_;
  Atom stampAtom_ = None;
  bool stampPending_ = false;
  double stampSentAt_ = 0.0;
  KeyMoments keys_;
  unsigned long lastKeyTime_ = 0;
  // Keys (not modifiers) handed in this frame, with their stamps where
  // known; a key another program sent counts as not known.
  struct Stamped {
    unsigned long time;
    bool known;
  };
  std::vector<Stamped> keysDown_;
  HeldKeyReleases releases_;
  // The button events, keys and characters, handed to the interface one
  // press a frame, and what stood for each window at the raw presses.
  PressFrames presses_;
  PressFrames::Frame frame_;  // what this frame was handed
  InputMoments moments_;
  bool framePressFound_ = false;  // the frame's press has its raw press: framePressTime_
  unsigned long framePressTime_ = 0;
};

}  // namespace farhand
}  // namespace vuri
