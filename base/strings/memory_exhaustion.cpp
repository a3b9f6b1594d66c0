#include "base/strings/memory_exhaustion.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace vuri {

namespace {

std::mutex g_mutex;
std::vector<std::unique_ptr<AbstractMemoryExhaustionCallback>> g_callbacks;

void DestroyAllAtExit() {
  std::lock_guard<std::mutex> lock(g_mutex);
  while (!g_callbacks.empty()) g_callbacks.pop_back();
}

}  // namespace

AbstractMemoryExhaustionCallback::~AbstractMemoryExhaustionCallback() = default;
void AbstractMemoryExhaustionCallback::_VtblAnchor() const {}

int RegisterMemoryExhaustionCallback(std::unique_ptr<AbstractMemoryExhaustionCallback> callback) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_callbacks.empty()) std::atexit(DestroyAllAtExit);
  g_callbacks.push_back(std::move(callback));
  return static_cast<int>(g_callbacks.size() - 1);
}

void UnRegisterMemoryExhaustionCallback(int id) {
  std::unique_ptr<AbstractMemoryExhaustionCallback> taken;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (id < 0 || static_cast<size_t>(id) >= g_callbacks.size()) return;
  taken = std::move(g_callbacks[static_cast<size_t>(id)]);
  taken.reset();
}

void OnMemoryExhausted() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto& callback : g_callbacks) {
    if (!callback) continue;
    callback->Execute();
  }
}

}  // namespace vuri
