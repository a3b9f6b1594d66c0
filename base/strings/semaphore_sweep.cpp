#include "base/strings/semaphore_sweep.h"

#include "base/system/ipc_names.h"
#include "base/system/named_semaphore.h"

namespace vuri {
namespace semaphore_sweep {

namespace {

// The library's one load-time sweep of the semaphore folder; errors are
// ignored.
struct LoadTimeSweep {
  LoadTimeSweep() { rpc::NamedSemaphore::RemoveDeadSemaphores(kSemaphoreFolder, kGlobalLockPath); }
} g_load_time_sweep;

}  // namespace

bool EnsureSharedFolder(const std::string& folder) {
  try {
    rpc::NamedSemaphore::CreateSemaphoreDirectory(folder);
    return true;
  } catch (...) {
    return false;
  }
}

int RemoveStaleSemaphores(const std::string& folder, const std::string& global_lock) {
  return rpc::NamedSemaphore::RemoveDeadSemaphores(folder, global_lock);
}

}  // namespace semaphore_sweep
}  // namespace vuri
