#pragma once

// The X side of the client's keyboard focus: what the window manager is
// asked or told when a platform window is shown, clicked or hidden. What to
// do is FocusPolicy's to say; these only do it.
//
// Main thread only. `display` is the connection the calls go through.

#include <X11/Xlib.h>

namespace vuri {
namespace farhand {

// Whether a window manager runs on the display: one names its check window
// on the root window.
bool HasWindowManager(Display* display, ::Window root);

// Asks the window manager to activate `window` (raise and focus it) as a
// pager does for a choice the user made; false when it cannot be asked.
bool RequestActivation(Display* display, ::Window root, ::Window window);

// Tells a window manager, before `window` is mapped, whether it takes the
// focus. One that does is mapped as any. One that does not has no user
// activity to show for (a user time of 0, so that a manager gives it no
// focus either) and asks to be kept above the other programs' windows and
// for attention, as a manager may otherwise keep an unfocused new window
// below the focused one; it is raised above its siblings, as nobody else
// raises it where no manager runs.
void PrepareMap(Display* display, ::Window window, bool takesFocus);

// Gives `window` the keyboard focus: one a window manager manages is
// activated through it, as a pager would; any other directly. Nothing
// happens when the window has gone meanwhile (the error is trapped).
void GiveFocusTo(Display* display, ::Window root, ::Window window);

// Gives our `window` the keyboard focus directly, for a click of the person
// where no window manager does it.
void FocusOnClick(Display* display, ::Window window);

// Whether another program's window still exists and is mapped and viewable.
bool IsStillViewable(Display* display, ::Window window);

}  // namespace farhand
}  // namespace vuri
