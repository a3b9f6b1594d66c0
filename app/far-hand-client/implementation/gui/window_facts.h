#pragma once

// What the client knows of one of its platform windows from the X events of
// its own connection: whether another program destroyed it, whether it is
// mapped, iconified by the window manager, focused, covered by other windows,
// its size and the top-level window it lies in. The platform windows keep one
// per window and ask the X server only what an event tells them to read
// again.
//
// A window can be seen while it is mapped, not iconified and not fully
// covered. What covers it comes from the stacking order of the screen's
// top-level windows (WindowCover, given with SetCover), the same with a
// compositing manager or without one; the X server's own report
// (VisibilityNotify) counts too where it says the window is fully covered.
// Its reports of a part covered or uncovered are left to the cover. Each time the window
// comes to be seen (mapped, uncovered, restored), and each time what covers
// it or its place changes while it can be seen (a part of it covered or
// uncovered, moved or resized), `seen` counts up, so that a cover and an
// uncover between two looks are not lost.
//
// Pure bookkeeping over XEvent structures; no X calls. Main thread only.

#include <X11/Xlib.h>

#include "app/far-hand-client/implementation/gui/window_cover.h"

namespace vuri {
namespace farhand {

struct WindowFacts {
  // What an event asks the caller to read from the X server.
  enum Followup : unsigned { kNothing = 0, kReadIconic = 1, kReadFocus = 2 };

  // Takes an event of the window; `wmState` is the WM_STATE atom. Returns
  // Followup bits.
  unsigned Take(const XEvent& event, Atom wmState);
  // The iconic state as read from the window manager's property.
  void SetIconic(bool value);
  // The client withdrew the window: it counts as unmapped at once, before
  // its UnmapNotify comes.
  void NoteWithdrawn();
  // What covers the window's top-level window, as computed again after the
  // screen's top-level windows changed. Any change counts, a raise of the
  // window itself that only uncovers it included, whoever raised it: the
  // click guard judges a press by what stood when it went down, so the
  // window manager's raise for a click does not count against that click.
  void SetCover(const WindowCover& value);

  // Mapped, not iconified and not fully covered.
  bool CanBeSeen() const {
    return !destroyed && mapped && !iconic && visibility != VisibilityFullyObscured && !(cover.known && cover.fully);
  }

  bool destroyed = false;
  bool mapped = false;
  bool unmapped = false;  // reported unmapped since the last look (cleared by the caller)
  bool iconic = false;    // the window manager holds it iconified
  bool focused = false;   // set by the caller from the X server's answer
  int width = 0;          // the window's size as last configured
  int height = 0;
  unsigned long topLevel = 0;  // the window itself, or the frame a window manager put it in; 0: not known
  int visibility = kVisibilityUnknown;  // the last VisibilityNotify's state since the map
  WindowCover cover;      // what covers it, as last given
  unsigned seen = 0;      // how many times it came to be seen or what covers it changed

  static constexpr int kVisibilityUnknown = -1;

 private:
  // Counts `seen` up when the window comes to be seen, or can be seen and
  // what covers it `changed`.
  void Recount(bool changed = false);
  bool wasSeen_ = false;
};

}  // namespace farhand
}  // namespace vuri
