#pragma once

// What the interface is handed of the mouse buttons, frame by frame, and
// what stood on the screen at each press of the first button.
//
// The toolkit delivers every button event that waited before a frame in one
// batch. An interface held up for a while (a loaded machine, a stopped
// process) meets several presses in one batch, and the interface library
// would merge them into one click that acts where the last went down, while
// the guard judged the first. PressFrames hands the interface at most one
// press a frame: the events that follow a handed press wait, in order, for
// the frames after it, so each press is judged on its own and acts where it
// went down, and its release comes in a frame after it.
//
// Snapshots: at each raw press of the first button, read in the server's
// order among the windows' changes, the window system notes what stood for
// each window then (NoteRawPress); a handed press finds its own snapshot by
// its stamp (At). A change between two presses (a window manager's raise for
// the first, another program's raise, a popup that closes) is then in the
// second press's snapshot only.
//
// Pure bookkeeping; main thread only.

#include <cstddef>
#include <deque>
#include <vector>

#include "app/far-hand-client/implementation/gui/input_moments.h"

namespace vuri {
namespace farhand {

class PressFrames {
 public:
  // The buttons the interface knows (left, right, middle and two more).
  static constexpr int kButtons = 5;
  // Raw presses kept for the lookup; far more than a frame meets.
  static constexpr std::size_t kKeptRawPresses = 64;
  // Button events kept waiting at most; the oldest go beyond that (a
  // program that floods the client's windows with presses).
  static constexpr std::size_t kKeptWaiting = 256;

  // One button event as the toolkit delivered it.
  struct Event {
    const void* window = nullptr;  // the platform window it came to
    int button = 0;                // 0 the left, as the interface counts
    bool down = false;             // a press, else a release
    float x = 0.0f, y = 0.0f;      // where it happened, on the screen
    bool stamped = false;          // `time` is the server's stamp of it
    unsigned long time = 0;
    bool sent = false;             // another program sent it: never the person's
  };

  // What stood for one window at a raw press.
  struct Sight {
    const void* window = nullptr;
    bool viewable = false;           // it could be seen
    double seenAt = kNeverMoment;    // the latest moment it came into sight as it then stood
  };

  // What the interface is handed in one frame.
  struct Frame {
    bool down[kButtons] = {};  // the buttons down in this frame, a press handed now included
    bool held[kButtons] = {};  // the buttons still held once this frame's events are handed
    bool hasPress = false;     // a press is handed in this frame: `press`
    Event press;
    std::vector<Event> releases;  // releases handed in this frame, in order
    // Where the interface sees the pointer in this frame: where the press
    // went down, else where the last release handed went up.
    bool hasPlace = false;
    float x = 0.0f, y = 0.0f;
    bool more = false;  // events wait: a frame must follow without new input
  };

  // An event as the toolkit delivers it. Buttons the interface does not know
  // are dropped.
  void Add(const Event& event);
  // Hands out what the next frame sees: the waiting events in order, up to
  // the second press, or up to a press of a button that the last frame saw
  // down (the interface needs a frame with the button up between two
  // presses, or it would see one long press).
  Frame Take();
  bool Waiting() const { return !waiting_.empty(); }
  // Drops the waiting events of `window`, which goes; the buttons stay as
  // they left them.
  void Forget(const void* window);

  // A raw press of the first button stamped `time`, and what stood then.
  void NoteRawPress(unsigned long time, std::vector<Sight> sights);
  // Whether a raw press stamped `time` was noted.
  bool HasRawPress(unsigned long time) const;
  // What stood for `window` at the raw press stamped `time`; not known
  // (atPressKnown false) when no such press, or no such window then.
  WindowMoments At(unsigned long time, const void* window) const;

 private:
  struct RawPress {
    unsigned long time = 0;
    std::vector<Sight> sights;
  };
  std::deque<Event> waiting_;
  bool held_[kButtons] = {};
  bool lastDown_[kButtons] = {};  // what the last frame saw down
  // Drops the oldest waiting event.
  void DropFront();

  std::deque<RawPress> raw_;
};

}  // namespace farhand
}  // namespace vuri
