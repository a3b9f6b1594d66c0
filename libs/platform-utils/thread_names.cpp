#include "libs/platform-utils/thread_names.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "libs/platform-utils/log.h"

namespace ThreadInfo {

namespace {

constexpr std::size_t kInitialEntries = 50;

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

// Created on first use under RegistryLock().
std::unique_ptr<std::unordered_map<std::size_t, std::string>>& Registry() {
  static std::unique_ptr<std::unordered_map<std::size_t, std::string>> registry;
  return registry;
}

}  // namespace

void ThreadNames::SetThreadContext(const std::string& context) {
  try {
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto& registry = Registry();
    if (!registry) {
      registry = std::make_unique<std::unordered_map<std::size_t, std::string>>();
      registry->reserve(kInitialEntries);
    }
    if (registry->size() >= kInitialEntries) registry->reserve(registry->size() * 3 / 2);
    const std::size_t key = static_cast<std::size_t>(GetThreadKey());
    auto it = registry->find(key);
    if (it != registry->end()) {
      it->second += ", " + context;
    } else {
      registry->emplace(key, context);
    }
  } catch (const std::exception& e) {
    PU_LOG(kError, std::string("SetThreadContext create exception: ") + e.what());
  } catch (...) {
    PU_LOG(kError, L"SetThreadContext create unhandled exception");
  }
}

std::string ThreadNames::GetThreadContext() {
  std::lock_guard<std::mutex> guard(RegistryLock());
  const auto& registry = Registry();
  if (registry) {
    auto it = registry->find(static_cast<std::size_t>(GetThreadKey()));
    if (it != registry->end()) return it->second;
  }
  return "<undefined>";
}

std::uint64_t ThreadNames::GetThreadKey() { return std::hash<std::thread::id>()(std::this_thread::get_id()); }

}  // namespace ThreadInfo
