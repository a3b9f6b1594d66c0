#include "app/far-hand-client/implementation/threading/thread_id.h"

#include <pthread.h>

#include <cstring>

namespace vuri {
namespace farhand {
namespace threading {

// libstdc++ keeps exactly the native handle in a thread id.
static_assert(sizeof(std::thread::id) == sizeof(pthread_t), "thread id is the native handle");

std::uint64_t ThreadIdToNumber(std::thread::id id) noexcept {
  if (id == std::thread::id()) return 0;
  pthread_t handle;
  std::memcpy(&handle, &id, sizeof handle);
  return static_cast<std::uint64_t>(handle);
}

}  // namespace threading
}  // namespace farhand
}  // namespace vuri
