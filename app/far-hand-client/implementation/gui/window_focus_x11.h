#pragma once

// The X side of the client's keyboard focus: what the window manager is
// asked or told when a platform window is shown, clicked or hidden. What to
// do is FocusPolicy's to say; these only do it.
//
// Main thread only. `display` is the connection the calls go through.

#include <X11/Xlib.h>

#include "app/far-hand-client/implementation/gui/screen_areas.h"

namespace vuri {
namespace farhand {

// Tells the window manager that the window's place and size are the
// program's own choice (centred, over its dialog, in a corner), as it would
// be told for a place the user chose, so that it does not place the window by
// its own rules when the window is mapped.
void GiveOwnPlace(Display* display, ::Window window, const ScreenRect& rect);

// Whether the window manager holds `window` iconified, as the toolkit reads
// it: the first item of its WM_STATE property (`wmState`). A window that has
// gone is not (the error is trapped).
bool IsIconic(Display* display, ::Window window, Atom wmState);

// Whether a window manager runs on the display: one names its check window
// on the root window.
bool HasWindowManager(Display* display, ::Window root);

// Asks the window manager to activate `window` (raise and focus it) as a
// pager does for a choice the user made; false when it cannot be asked.
bool RequestActivation(Display* display, ::Window root, ::Window window);

// Tells a window manager, before `window` is mapped, whether it takes the
// focus. One that does is mapped as any. One that does not takes no input
// (WM_HINTS input false), so that a manager neither focuses it on a click
// nor gives it the focus when the focused window closes or in its switcher;
// it has no user activity to show for (a user time of 0), and asks to be
// kept above the other programs' windows and for attention, as a manager may
// otherwise keep an unfocused new window below the focused one; it is raised
// above its siblings, as nobody else raises it where no manager runs.
void PrepareMap(Display* display, ::Window window, bool takesFocus);

// Sets whether `window` takes input (the input field of its WM_HINTS), the
// other hints kept.
void SetTakesInput(Display* display, ::Window window, bool takesInput);

// Makes our `window`, which took no input, take it (on `own`, the toolkit's
// connection that set its hints) and gives it the focus (GiveFocusTo, on
// `display`). The manager learns of the new hints first: it would refuse to
// activate a window that takes no input.
void GiveKeyboard(Display* own, Display* display, ::Window root, ::Window window);

// Gives `window` the keyboard focus: one a window manager manages is
// activated through it, as a pager would; any other directly. Nothing
// happens when the window has gone meanwhile (the error is trapped).
void GiveFocusTo(Display* display, ::Window root, ::Window window);

// Gives our `window` the keyboard focus directly, for a click of the person
// where no window manager does it.
void GiveFocusOnClick(Display* display, ::Window window);

// Makes `window`, not yet mapped, a tooltip: an override-redirect window
// that no window manager frames, focuses or restacks, and that takes no input.
void MarkAsTooltip(Display* display, ::Window window);

// Whether another program's window still exists and is mapped and viewable.
bool IsStillViewable(Display* display, ::Window window);

}  // namespace farhand
}  // namespace vuri
