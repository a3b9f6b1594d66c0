#pragma once

// What covers one of the client's windows on the screen, known from the X
// server's stacking order and the geometry of the screen's top-level windows
// (the root window's children), the same way whether a compositing manager
// draws the screen or not: such a manager draws every window off screen, and
// the server then reports each one unobscured (VisibilityNotify), so the
// server's own idea of what is covered says nothing there.
//
// TopLevelWindows keeps the root window's children, bottom to top, from a
// snapshot and then from the root window's SubstructureNotify events
// (create, destroy, map, unmap, configure with the sibling it now lies above,
// circulate, reparent, gravity). A window it learnt of from an event alone
// (created or reparented to the root after the snapshot) has attributes that
// no event gives (whether it is InputOnly, whether the server lists it among
// the root's children at all): it counts as covering until the caller has
// read them (NeedsAttributes, SetAttributes).
//
// CoverOf computes, for one top-level window, the parts of it that cannot be
// seen: those under a mapped InputOutput window above it, and those off every
// monitor. Windows that cannot be seen (unmapped, InputOnly, a compositing
// manager's overlay, which the server leaves out of the root's children)
// cover nothing; the caller may name more (its own tooltips).
//
// Pure bookkeeping over XEvent structures; no X calls. Main thread only.

#include <X11/Xlib.h>

#include <vector>

#include "app/far-hand-client/implementation/gui/screen_areas.h"

namespace vuri {
namespace farhand {

struct TopLevelWindow {
  unsigned long id = 0;
  ScreenRect rect;       // its outer rectangle on the screen, border included
  bool mapped = false;
  bool inputOnly = false;
  // Its attributes are not known yet (see NeedsAttributes): it covers what
  // its rectangle covers while mapped.
  bool attributesKnown = true;
  // Not one of the root's children as the server lists them (a compositing
  // manager's overlay window): it covers nothing.
  bool unlisted = false;
};

class TopLevelWindows {
 public:
  // Replaces what is known with a snapshot, bottom to top.
  void Reset(std::vector<TopLevelWindow> bottomToTop);
  // Takes an event that the root window `root` received for its
  // substructure; returns whether the stack or a window's geometry or map
  // state changed. Events of other windows, and synthetic ones, are ignored.
  bool Take(const XEvent& event, unsigned long root);
  // Whether an event named a sibling that is not known (the stack fell out
  // of step with the server's, as when events raced the snapshot): the
  // caller takes a new snapshot (Reset).
  bool OutOfStep() const { return outOfStep_; }
  // Mapped windows whose attributes are still to be read, each once.
  std::vector<unsigned long> NeedsAttributes() const;
  // What the caller read of window `id`: its rectangle, map state and class,
  // and whether the server lists it among the root's children.
  void SetAttributes(unsigned long id, const ScreenRect& rect, bool mapped, bool inputOnly, bool listed);
  // The window `id` has gone (the read found it destroyed).
  void Remove(unsigned long id);

  const std::vector<TopLevelWindow>& Windows() const { return windows_; }
  const TopLevelWindow* Find(unsigned long id) const;

 private:
  TopLevelWindow* FindMutable(unsigned long id);
  // Moves the window at `index` to just above `sibling` (to the bottom when
  // `sibling` is None or unknown).
  void PlaceAbove(std::size_t index, unsigned long sibling);

  std::vector<TopLevelWindow> windows_;  // bottom to top
  bool outOfStep_ = false;
};

// What cannot be seen of one top-level window.
struct WindowCover {
  bool known = false;  // the window is among the top-level windows (unmapped: nothing of it can be seen)
  ScreenRect rect;     // the window's rectangle on the screen
  // The windows above it that overlap it, each clipped to `rect`, top first:
  // a change of any of them (one moves, goes, comes or is restacked) is a
  // change of what covers the window.
  std::vector<ScreenRect> covering;
  bool partly = false;  // some part of it cannot be seen (covered or off every monitor)
  bool fully = false;   // no part of it can be seen

  bool operator==(const WindowCover& o) const {
    return known == o.known && rect == o.rect && covering == o.covering && partly == o.partly && fully == o.fully;
  }
  bool operator!=(const WindowCover& o) const { return !(*this == o); }
};

// The cover of top-level window `id` among `windows` on `monitors`; the
// windows `coversNothing` names are left out. O(n log n) in the windows
// above it and the monitors.
WindowCover CoverOf(const TopLevelWindows& windows, unsigned long id, const std::vector<ScreenRect>& monitors,
                    const std::vector<unsigned long>& coversNothing = {});

}  // namespace farhand
}  // namespace vuri
