#include "base/values/nested_release.h"

#include <utility>
#include <vector>

namespace vuri {
namespace detail {
namespace {

// Set when the thread's queue has ended (thread exit): later releases
// happen in place. Trivial, so it outlives every other thread-local object.
thread_local bool queue_gone = false;

struct Queue {
  std::vector<std::shared_ptr<void>> pending;
  bool draining = false;
  ~Queue() { queue_gone = true; }
};

}  // namespace

void ReleaseNested(std::shared_ptr<void>&& owner) noexcept {
  if (!owner) return;
  if (queue_gone) {
    owner.reset();
    return;
  }
  thread_local Queue queue;
  try {
    queue.pending.push_back(std::move(owner));
  } catch (...) {
    owner.reset();
    return;
  }
  if (queue.draining) return;
  queue.draining = true;
  while (!queue.pending.empty()) {
    std::shared_ptr<void> next = std::move(queue.pending.back());
    queue.pending.pop_back();
    next.reset();  // may queue the owners nested in it
  }
  queue.draining = false;
}

}  // namespace detail
}  // namespace vuri
