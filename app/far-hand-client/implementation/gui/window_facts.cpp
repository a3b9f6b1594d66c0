#include "app/far-hand-client/implementation/gui/window_facts.h"

namespace vuri {
namespace farhand {

unsigned WindowFacts::Take(const XEvent& event, Atom wmState) {
  unsigned followup = kNothing;
  switch (event.type) {
    case DestroyNotify:
      destroyed = true;
      mapped = false;
      focused = false;
      visibility = kVisibilityUnknown;
      break;
    case MapNotify:
      mapped = true;
      break;
    case UnmapNotify:
      mapped = false;
      unmapped = true;
      // A window that is not viewable has no coverage; the next map reports it anew.
      visibility = kVisibilityUnknown;
      break;
    case VisibilityNotify:
      visibility = event.xvisibility.state;
      break;
    case ConfigureNotify:
      width = event.xconfigure.width;
      height = event.xconfigure.height;
      break;
    case ReparentNotify:
      topLevel = 0;
      break;
    case PropertyNotify:
      if (event.xproperty.atom == wmState) followup |= kReadIconic;
      break;
    case FocusIn:
    case FocusOut:
      followup |= kReadFocus;
      break;
    default:
      break;
  }
  Recount();
  return followup;
}

void WindowFacts::SetIconic(bool value) {
  iconic = value;
  Recount();
}

void WindowFacts::NoteWithdrawn() {
  mapped = false;
  visibility = kVisibilityUnknown;
  Recount();
}

void WindowFacts::SetCover(const WindowCover& value) {
  const bool changed = value != cover;
  cover = value;
  Recount(changed);
}

void WindowFacts::Recount(bool changed) {
  const bool now = CanBeSeen();
  if (now && (!wasSeen_ || changed)) ++seen;
  wasSeen_ = now;
}

}  // namespace farhand
}  // namespace vuri
