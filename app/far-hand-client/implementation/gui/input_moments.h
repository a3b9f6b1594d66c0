#pragma once

// When the person's input happened, as the X server stamps it, carried to
// the client's own clock; and what the click guard is told of a frame's
// input and of a window by a window system that stamps its events.
//
// The server stamps each press, key and property change with its own time
// (milliseconds, wrapping at 2^32). A window coming into sight, or being
// covered, it does not stamp: the client learns of that only when it reads
// the event, which is the latest it can have happened. The guard compares
// the two, so every uncertainty goes to the side that refuses:
// - InputClock carries a server time to the client's monotonic clock. A
//   property change asked no earlier than t0 comes back stamped T, so the
//   server's clock leads the client's by at most T + 1 ms - t0 (a stamp is
//   cut to the millisecond); the earliest a stamped event can have happened
//   is its stamp less that lead. The tightest lead taken in the last minute
//   serves.
// - KeyMoments keeps the stamps of the client's recent key events: the
//   latest key activity before a moment, a key held then counting as
//   activity at that moment.
//
// Pure bookkeeping. Main thread only.

#include <cstdint>
#include <deque>
#include <limits>

namespace vuri {
namespace farhand {

constexpr double kNeverMoment = -std::numeric_limits<double>::infinity();

// The client's clock for input moments: monotonic, in seconds.
double InputNow();

// Milliseconds from server time `from` to server time `to`, across the wrap.
inline std::int32_t ServerTimeDiff(unsigned long to, unsigned long from) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(to - from));
}

class InputClock {
 public:
  // A request made no earlier than `sentAt` (the client's clock, seconds)
  // produced an event stamped `serverTime`.
  void NoteStamp(double sentAt, unsigned long serverTime);
  bool Known() const { return known_; }
  // When the lead in use was taken (the client's clock); meaningful once Known().
  double TakenAt() const { return sentAt_; }
  // The earliest moment on the client's clock at which an event stamped
  // `serverTime` can have happened; only once Known().
  double Earliest(unsigned long serverTime) const;

  // How long a lead serves before a later one replaces it, however loose.
  static constexpr double kTrustFor = 60.0;

 private:
  bool known_ = false;
  double sentAt_ = 0.0;
  unsigned long serverTime_ = 0;
};

class KeyMoments {
 public:
  // A key event of a window of the client stamped `serverTime`: `down` a
  // press or a repeat, else a release. Modifiers are not given.
  void Note(unsigned long serverTime, int key, bool down);
  // Whether any key event was noted.
  bool Any() const { return !events_.empty(); }
  // The stamp of the latest key activity before `serverTime`: `serverTime`
  // itself when a key was held down then. False when there was none.
  bool ActivityBefore(unsigned long serverTime, unsigned long& at) const;

  static constexpr std::size_t kKept = 256;

 private:
  struct Event {
    unsigned long time;
    int key;
    bool down;
  };
  std::deque<Event> events_;  // in the order they came
};

// What a window system that stamps its events tells the guard of one
// frame's input; moments on the client's clock, in seconds.
struct InputMoments {
  bool stamped = false;  // the moments below hold; otherwise the interface's clock serves
  // The frame's press of the left button was sent by another program: never
  // taken, whichever clock serves.
  bool pressSent = false;
  double now = 0.0;      // the frame's moment, read after its events
  // The first press of the left button since the last frame.
  bool press = false;
  bool pressKnown = false;  // its moment is known: one not known is never taken
  double pressAt = 0.0;     // the earliest it can have gone down
  double keysBeforePress = kNeverMoment;  // the latest key activity in the client before it
  // Keys (not modifiers) that went down since the last frame.
  bool keyDown = false;
  bool keysKnown = false;   // each of them has a moment
  double keyAt = 0.0;       // the earliest the first of them can have gone down
  double keyQuiet = 0.0;    // the shortest quiet before any of them, in seconds
};

// What such a window system tells the guard of one of its windows.
struct WindowMoments {
  // What stood when the frame's press went down, in the server's order of
  // events: whether the window could be seen and the latest moment it last
  // came into sight as it then stood. Not known: the press is not taken.
  bool atPressKnown = false;
  bool viewableAtPress = false;
  double seenAtPressAt = kNeverMoment;
};

}  // namespace farhand
}  // namespace vuri
