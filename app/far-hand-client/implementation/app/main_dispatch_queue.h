#pragma once

// The main dispatch queue: tasks that must run on the main (window) thread,
// such as the key events of input emulation. The application's window loop
// drains it once per turn and once more after the logic thread has stopped;
// a post wakes the loop through the wake function the loop installs.

#include <functional>

#include "libs/os-layer/main_thread_queue.h"

namespace vuri {
namespace farhand {

// Lives for the whole process.
os::MainThreadQueue& MainDispatchQueue();

// Installs what wakes the window loop (empty: nothing). Any thread.
void SetMainDispatchWake(std::function<void()> wake);

}  // namespace farhand
}  // namespace vuri
