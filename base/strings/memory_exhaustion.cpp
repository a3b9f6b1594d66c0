#include "base/strings/memory_exhaustion.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <mutex>
#include <vector>

#include "base/log/log_level.h"
#include "base/log/log_record.h"
#include "base/log/logger.h"
#include "base/system/process.h"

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

namespace {

// Writes `text` as a record of level 3 when that level is being logged.
void LogExtended(const std::wstring& text) {
  if (!log::LogRecord::CheckLevel(logging::kLogExtended)) return;
  log::LogRecord record = log::LogRecord::Create(logging::kLogExtended, StringView(text.data(), text.size()));
  if (!record.IsEmpty()) log::Submit(std::move(record));
}

}  // namespace

// A handler that throws ends the run: the lock is released on the way out
// and the exception reaches the caller.
void OnMemoryExhausted() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto& callback : g_callbacks) {
    if (!callback) continue;
    const std::uint64_t before = Process::MemoryUsage();
    const std::wstring name = callback->GetName().to_string();
    LogExtended(L"[mem] invoking memory exhaustion handler \"" + name + L"\"");
    callback->Execute();
    const std::uint64_t after = Process::MemoryUsage();
    const std::int64_t difference = static_cast<std::int64_t>(before - after);
    LogExtended(L"[mem] execution of memory exhaustion handler \"" + name + L"\" is complete, memory difference " +
                std::to_wstring(difference) + L" bytes");
  }
}

}  // namespace vuri
