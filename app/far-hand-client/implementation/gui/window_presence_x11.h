#pragma once
// Whether a window of ours still exists before its frame is put into it.
//
// A software OpenGL driver reads a window's size from the server as it
// begins a frame and puts the image when the buffers are swapped. When
// another program has destroyed the window by the time the size is read, the
// driver finds a size of nothing, sizes its buffer to that and then, at the
// swap, copies the whole frame out of it. A window found gone after its
// frame was drawn is therefore not swapped: the size was read before, on the
// same connection, so a window that is still there had its size read whole.
// One destroyed between this look and the swap costs the server's error
// for the put, nothing more.
//
// The connection's errors must not end the process (see
// os::x11::ReportErrors): asking for a window that has gone is one.
#include <X11/Xlib.h>

struct GLFWwindow;

namespace vuri {
namespace farhand {

// A round trip; false for None.
bool WindowExists(Display* display, ::Window window);

// Swaps the buffers of `window`, one of the toolkit's, unless its X window
// has gone (every swap of the client's windows goes through here); false
// when it has.
bool SwapIfWindowExists(GLFWwindow* window);

}  // namespace farhand
}  // namespace vuri
