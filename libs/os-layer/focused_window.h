// The class of the window that has the user's attention, as the window
// manager announces it: the root window's _NET_ACTIVE_WINDOW names the
// active window, and that window's WM_CLASS gives its class (the second of
// its two strings, the application's class such as "Nautilus").
#pragma once

#include <string>

namespace vuri::os {

// The class of the active window of the X server `x_display` (empty:
// $DISPLAY), as UTF-8 bytes the way the window set them. Empty when the
// server cannot be reached, no window manager announces an active window, the
// window is gone or has no class. Opens a connection of its own for the call;
// safe from any thread.
std::string FocusedWindowClassName(const std::string& x_display = {});

}  // namespace vuri::os
