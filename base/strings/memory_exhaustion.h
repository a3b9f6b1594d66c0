#pragma once

#include <memory>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// A handler that can give memory back (a cache, a pool) when the process runs
// short of it. Execute runs on the thread that calls OnMemoryExhausted, with
// the registry locked: it must not register, unregister or call
// OnMemoryExhausted, and must not throw.
class VURI_EXPORT AbstractMemoryExhaustionCallback {
 public:
  virtual ~AbstractMemoryExhaustionCallback();
  // Names the handler for the log.
  virtual StringView GetName() const = 0;
  // Releases whatever memory the handler can.
  virtual void Execute() = 0;

 private:
  virtual void _VtblAnchor() const;
};

// Takes the handler over and returns its identifier (its slot index).
// Identifiers are never reused; all handlers are destroyed at process exit.
VURI_EXPORT int RegisterMemoryExhaustionCallback(std::unique_ptr<AbstractMemoryExhaustionCallback> callback);
// Destroys the handler of the identifier; an unknown identifier is ignored.
VURI_EXPORT void UnRegisterMemoryExhaustionCallback(int id);
// Runs every registered handler in registration order. When a handler throws,
// the lock is released and the exception reaches the caller; the later
// handlers do not run.
VURI_EXPORT void OnMemoryExhausted();

}  // namespace vuri
