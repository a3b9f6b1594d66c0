#pragma once

// The library's own way of ending a process: registered clean-up callbacks
// run in registration order, then the process ends at once with _exit (no
// static destructors, no atexit handlers, no stream flushing).

#include "base/export.h"

extern "C" {
// Runs the clean-up callbacks and ends the process with `status`; never
// returns. A second call from another thread blocks until the end.
[[noreturn]] VURI_EXPORT void QuickExit(int status);
}

namespace vuri {

// Appends `fn` to the clean-up callbacks (a function added twice runs twice).
// Registrations made while QuickExit runs block until the process ends.
VURI_EXPORT void OnQuickExit(void (*fn)());
// True from the moment QuickExit starts.
VURI_EXPORT bool IsQuickExitInProgress();

// Registers a clean-up callback when constructed (a namespace-scope static).
class VURI_EXPORT RegQuickExitCallback {
 public:
  explicit RegQuickExitCallback(void (*fn)());
};

}  // namespace vuri
