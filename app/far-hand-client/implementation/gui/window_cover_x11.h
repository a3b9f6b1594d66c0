#pragma once

// The X side of WindowCover: keeps the screen's top-level windows on a
// connection of the client's own, from one snapshot and then from the root
// window's SubstructureNotify events, and says what covers a window of ours.
// Nothing is asked of the server at rest: a new top-level window's
// attributes are read once, when it is first mapped.
//
// Main thread only. `display` is the connection the calls go through; its
// errors (a window that went meanwhile) are trapped.

#include <X11/Xlib.h>

#include <vector>

#include "app/far-hand-client/implementation/gui/window_cover.h"

namespace vuri {
namespace farhand {

class CoverWatchX11 {
 public:
  // Selects the root window's substructure events (the root's other
  // selections kept: `rootMask` is what the caller selects there) and reads
  // the root's children.
  CoverWatchX11(Display* display, ::Window root, long rootMask);

  // Takes an event of our connection; true when it changed what is known of
  // the top-level windows (events of other windows change nothing).
  bool Take(const XEvent& event);
  // `window` is one of the client's own, or the frame a window manager put
  // one of them in (InputOutput, a child of the root): it needs no reading.
  void NoteOurs(unsigned long window);
  // Whether `window` is one of the root's children as known.
  bool IsTopLevel(unsigned long window) const { return windows_.Find(window) != nullptr; }
  // What is known of the top-level window `window`, or null.
  const TopLevelWindow* Find(unsigned long window) const { return windows_.Find(window); }
  // Reads what no event tells of the windows that came since (whether they
  // are InputOnly, or a compositing manager's overlay, which the server
  // leaves out of the root's children); call after a batch of events. Asks
  // nothing when no event changed the stack since the last call. True when
  // something became known.
  bool ReadMissing();
  // What covers the top-level window `topLevel` (see CoverOf).
  WindowCover CoverOf(::Window topLevel, const std::vector<ScreenRect>& monitors,
                      const std::vector<unsigned long>& coversNothing) const;

 private:
  Display* display_;
  ::Window root_;
  // Reads the root's children afresh.
  void Snapshot();

  TopLevelWindows windows_;
  std::vector<unsigned long> ours_;
  bool changedSinceRead_ = false;
};

// The top-level window that `window` lies in on `display`: the window itself
// when it is one of the root's children, or the frame a window manager put
// it in; 0 when it has gone.
::Window TopLevelOf(Display* display, ::Window window);

}  // namespace farhand
}  // namespace vuri
