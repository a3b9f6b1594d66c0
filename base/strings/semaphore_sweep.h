#pragma once

#include <string>

#include "base/export.h"

namespace vuri {
namespace semaphore_sweep {

// The shared folder of named semaphores and the lock that serialises their
// removal across processes.
constexpr const char kSemaphoreFolder[] = "/tmp/.vuri_sem";
constexpr const char kGlobalLockPath[] = "/tmp/.vuri_sem_global.lock";

// Makes sure `folder` is a real directory (not a symbolic link) with mode
// 01777, so every user may create semaphores in it and only their owners may
// remove them. Sets the mode with fchmod on the opened folder when this
// process owns it; the process umask is never changed. Returns false when the
// folder cannot be made or is not a directory.
VURI_EXPORT bool EnsureSharedFolder(const std::string& folder);

// Removes the semaphores of `folder` that no process holds, through
// vuri::rpc::NamedSemaphore (the library runs this once at load): for each regular
// file "<name>.lock" whose exclusive lock can be taken at once, the FIFO
// "<name>" and the lock file are deleted, under an exclusive lock of
// `global_lock`. Files are opened with O_NOFOLLOW, so a symbolic link planted
// in the folder is never followed. Every error is swallowed. Returns the number
// of semaphores removed.
VURI_EXPORT int RemoveStaleSemaphores(const std::string& folder, const std::string& global_lock);

}  // namespace semaphore_sweep
}  // namespace vuri
