#include "base/system/fork_handler.h"

#include <pthread.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/strings/format.h"
#include "base/system/process_log.h"

namespace vuri {
namespace {

struct Registry {
  std::mutex lock;
  std::vector<ForkHandler*> handlers;
  std::atomic<bool> disabled{false};
};

std::atomic<Registry*> g_registry{nullptr};

std::mutex& CreationLock() {
  static std::mutex* lock = new std::mutex;  // never freed
  return *lock;
}

// Calls `hook` on every registered object; the registry lock is held.
void NotifyLocked(Registry& registry, void (ForkHandler::*hook)(), const wchar_t* stage) noexcept {
  for (ForkHandler* handler : registry.handlers) {
    try {
      (handler->*hook)();
    } catch (...) {
      std::wstring text;
      try {
        throw;
      } catch (const Exception& e) {
        text = e.ErrorMessage();
      } catch (const std::exception& e) {
        text = DecodeExceptionMessage(BinaryStringView(e.what()));
      } catch (...) {
        text = L"неизвестная ошибка";
      }
      detail::LogProcessError(std::wstring(L"При выполнении обработчика ") + stage + L" возникло исключение: " +
                              text);
    }
  }
}

// Set in the forking thread (and so in the child's copy of it) while it
// holds the registry lock from the prepare hook to the parent or child hook.
thread_local bool t_fork_holds_registry = false;

// The calling thread's live ScopedNoForkHooks objects.
thread_local int t_no_hooks = 0;

// The registry lock is held from before the fork until the hooks after it
// have run: forks of several threads run their hooks one whole fork at a
// time, so an object never sees a second before-fork hook before its
// after-fork hook, and its hooks may keep their own locks across the fork.
void OnPrepare() {
  Registry* registry = g_registry.load();
  if (!registry || registry->disabled.load() || t_no_hooks > 0) return;
  registry->lock.lock();
  t_fork_holds_registry = true;
  NotifyLocked(*registry, &ForkHandler::BeforeFork, L"перед клонированием процесса");
}

// Whoever had the before-fork hook gets its after-fork hook, even when the
// notifications were disabled in between.
void AfterFork(void (ForkHandler::*hook)(), const wchar_t* stage) {
  if (!t_fork_holds_registry) return;
  Registry* registry = g_registry.load();
  NotifyLocked(*registry, hook, stage);
  t_fork_holds_registry = false;
  registry->lock.unlock();  // a plain mutex: the child's copy unlocks as well
}

void OnParent() {
  AfterFork(&ForkHandler::AfterForkInParent, L"после клонирования процесса (в родительском процессе)");
}
void OnChild() { AfterFork(&ForkHandler::AfterForkInChild, L"после клонирования процесса (в дочернем процессе)"); }

Registry& GetRegistry() {
  Registry* registry = g_registry.load();
  if (registry) return *registry;
  std::lock_guard<std::mutex> guard(CreationLock());
  registry = g_registry.load();
  if (registry) return *registry;
  registry = new Registry;  // never freed: fork may come at any time
  const int error = ::pthread_atfork(&OnPrepare, &OnParent, &OnChild);
  if (error != 0) {
    delete registry;
    char buffer[256];
    const std::wstring text = DecodeString(std::string(::strerror_r(error, buffer, sizeof(buffer))), Encoding::UTF8);
    detail::ThrowInternalError(Format(L"Не удалось зарегистрировать обработчик клонирования процесса. %1%", text),
                               -1);
  }
  g_registry.store(registry);
  return *registry;
}

}  // namespace

ForkHandler::ForkHandler() {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.handlers.push_back(this);
}

ForkHandler::~ForkHandler() {
  Registry* registry = g_registry.load();
  if (!registry) return;  // constructed, so the registry exists
  std::lock_guard<std::mutex> guard(registry->lock);
  auto& handlers = registry->handlers;
  auto it = std::find(handlers.begin(), handlers.end(), this);
  if (it != handlers.end()) {
    *it = handlers.back();
    handlers.pop_back();
  }
}

void DisableForkHandlers() { GetRegistry().disabled.exchange(true); }

ScopedNoForkHooks::ScopedNoForkHooks() { ++t_no_hooks; }
ScopedNoForkHooks::~ScopedNoForkHooks() { --t_no_hooks; }

}  // namespace vuri
