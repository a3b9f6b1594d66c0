#pragma once

// Bounded waits for tests whose work runs on other threads: polls a
// condition every millisecond until it holds or the limit passes.

#include <chrono>
#include <functional>
#include <thread>

namespace vuri {
namespace farhand {
namespace testing {

// True once `done` holds; false when `limit` passed first.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
