#include "base/system/process_log.h"

#include <atomic>

#include "base/codecs/throw_helpers.h"

namespace vuri {
namespace detail {
namespace {

std::atomic<ProcessErrorReceiver> g_receiver{nullptr};

}  // namespace

void LogProcessError(const std::wstring& message) noexcept {
  const ProcessErrorReceiver receiver = g_receiver.load();
  if (receiver) {
    try {
      receiver(message);
    } catch (...) {
    }
    return;
  }
  LogErrorBeforeThrow(message);
}

ProcessErrorReceiver SetProcessErrorReceiver(ProcessErrorReceiver receiver) noexcept {
  return g_receiver.exchange(receiver);
}

}  // namespace detail
}  // namespace vuri
