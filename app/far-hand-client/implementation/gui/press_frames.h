#pragma once

// What the interface is handed of the person's input, frame by frame, and
// what stood on the screen at each press and release of the first button.
//
// The toolkit delivers every input event that waited before a frame in one
// batch. An interface held up for a while (a loaded machine, a stopped
// process) meets several presses in one batch, and the interface library
// would merge them into one click that acts where the last went down, while
// the guard judged the first. PressFrames hands the interface the buttons,
// keys and characters in one queue, in the order the X server stamped them:
// - at most one press a frame; the events that follow it wait, in order, for
//   the frames after it, so each press is judged on its own and acts where
//   it went down;
// - a press's release comes in a frame of its own, at its own place: the
//   click acts where it went down and where it went up, and only the frame
//   after that sees where the pointer went since;
// - keys and characters never share a frame with button events: a key that
//   came after a press is handed only once that press's click has acted (in
//   the frame of its release), and one that came before a press is handed in
//   a frame before it.
//
// The X server is the truth of which buttons are down: a release it gave
// another client (our window unmapped under the button, another program's
// grab) never reaches the toolkit. A new press of a button still held means
// its release went elsewhere, and so does a button the server says is up
// once every event the toolkit had is in the queue (Settle). Such a release
// is handed as `lost`: the interface sees the button go up nowhere, so it
// ends what the press began and acts on nothing.
//
// Only the server's own release (stamped, not sent) ends a press. A
// release the toolkit makes up (it lets the buttons go when a window loses
// the keyboard focus) or another program sends (XSendEvent) is no release:
// the press stays held until the server's release comes, or until the
// server says the button is up (then it is a lost release, as above).
//
// Snapshots: at each raw press and release of the first button, read in the
// server's order among the windows' changes, the window system notes what
// stood for each window then (NoteRawPress), its place on the screen
// included; a handed press or release finds its own snapshot by its stamp
// (At, PlaceAt). A change between two presses (a window manager's raise for
// the first, another program's raise or move, a popup that closes) is then
// in the second press's snapshot only.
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
  // Raw presses and releases (of every button, the wheel's included) kept
  // for the lookup; far more than a frame meets.
  static constexpr std::size_t kKeptRawPresses = 256;
  // Button events kept waiting at most; the oldest go beyond that (a
  // program that floods the client's windows with presses).
  static constexpr std::size_t kKeptWaiting = 256;

  // One input event as the toolkit delivered it.
  struct Event {
    enum Kind { kButton, kKey, kChar };
    Kind kind = kButton;
    const void* window = nullptr;  // the platform window it came to
    int button = 0;                // 0 the left, as the interface counts
    bool down = false;             // a press, else a release (a key: a press or a repeat)
    float x = 0.0f, y = 0.0f;      // where it happened, on the screen
    bool stamped = false;          // `time` is the server's stamp of it
    unsigned long time = 0;
    bool sent = false;             // another program sent it: never the person's
    bool lost = false;             // a release the client never saw: it acts on nothing
    // Not the X server's own event: the toolkit made it up (no stamp of the
    // server's), or another program sent it. Set only where the server's
    // stamps are read; a button release so marked is no release.
    bool foreign = false;
    // A key: as the toolkit's key callback gives it; `known`: its stamp is
    // the person's (see PlatformInput::KeyEvent). A character: `codepoint`.
    int key = 0, scancode = 0, action = 0, mods = 0;
    bool known = false;
    unsigned codepoint = 0;
  };

  // What stood for one window at a raw press or release.
  struct Sight {
    const void* window = nullptr;
    bool viewable = false;           // it could be seen
    double seenAt = kNeverMoment;    // the latest moment it came into sight as it then stood
    bool placed = false;             // where it stood on the screen is known: x, y
    int x = 0, y = 0;
  };

  // What the interface is handed in one frame.
  struct Frame {
    bool down[kButtons] = {};  // the buttons down in this frame, a press handed now included
    bool held[kButtons] = {};  // the buttons still held once this frame's events are handed
    bool hasPress = false;     // a press is handed in this frame: `press`
    Event press;
    std::vector<Event> releases;  // releases handed in this frame, in order
    // Where the interface sees the pointer in this frame: where the press
    // went down, else where the last release handed went up; nowhere (off
    // every window) when that release was lost.
    bool hasPlace = false;
    bool nowhere = false;
    float x = 0.0f, y = 0.0f;
    std::vector<Event> keys;  // keys and characters handed in this frame, in order
    bool more = false;  // events wait: a frame must follow without new input
  };

  // An event as the toolkit delivers it. Buttons the interface does not know
  // are dropped, and so are `foreign` button releases and a `foreign` press
  // of a button held (the press stays held).
  // A press of a button whose last event was a press comes after a lost
  // release of it.
  void Add(const Event& event);
  // Whether the last event of `button` the queue took is a press.
  bool Down(int button) const { return button >= 0 && button < kButtons && added_[button]; }
  // The server's word on the buttons (`up[b]`: the server says button b is
  // up), read once every event the toolkit had was added: a button whose
  // last event is a press gets a lost release.
  void Settle(const bool up[kButtons]);
  // Hands out what the next frame sees: the waiting events in order, up to
  // the second press, up to a press of a button that the last frame saw
  // down (the interface needs a frame with the button up between two
  // presses, or it would see one long press), up to the release of a press
  // handed in this frame, and up to where button events and keys meet.
  Frame Take();
  bool Waiting() const { return !waiting_.empty(); }
  // `window` goes: its waiting button events are dropped (the buttons stay
  // as they left them); its keys and characters go to `replacement`, so that
  // no key stays down for the interface.
  void Forget(const void* window, const void* replacement);

  // A raw press (`down`) or release of the first button stamped `time`, and
  // what stood then.
  void NoteRawPress(unsigned long time, std::vector<Sight> sights, bool down = true);
  // Whether a raw press (or release) stamped `time` was noted.
  bool HasRawPress(unsigned long time, bool down = true) const;
  // What stood for `window` at the raw press stamped `time`; not known
  // (atPressKnown false) when no such press, or no such window then.
  WindowMoments At(unsigned long time, const void* window) const;
  // Where `window` stood at the raw press (or release) stamped `time`; false
  // when that is not known.
  bool PlaceAt(unsigned long time, bool down, const void* window, int& x, int& y) const;

 private:
  struct RawPress {
    unsigned long time = 0;
    bool down = true;
    std::vector<Sight> sights;
  };
  // The latest raw press (or release) stamped `time`, or null.
  const RawPress* FindRaw(unsigned long time, bool down) const;
  std::deque<Event> waiting_;
  // Key releases the bound dropped from the queue: handed first in the next
  // frame (one per key), so that no key stays down for the interface.
  std::vector<Event> droppedReleases_;
  bool held_[kButtons] = {};
  bool lastDown_[kButtons] = {};  // what the last frame saw down
  bool added_[kButtons] = {};     // the last event of each button added is a press
  // Queues a lost release of `button`; it belongs to no window.
  void AddLost(int button);
  // Drops the oldest waiting event.
  void DropFront();

  std::deque<RawPress> raw_;
};

}  // namespace farhand
}  // namespace vuri
