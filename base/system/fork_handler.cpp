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

void Notify(void (ForkHandler::*hook)(), const wchar_t* stage) noexcept {
  Registry* registry = g_registry.load();
  if (!registry || registry->disabled.load()) return;
  std::lock_guard<std::mutex> guard(registry->lock);
  for (ForkHandler* handler : registry->handlers) {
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

void OnPrepare() { Notify(&ForkHandler::BeforeFork, L"перед клонированием процесса"); }
void OnParent() {
  Notify(&ForkHandler::AfterForkInParent, L"после клонирования процесса (в родительском процессе)");
}
void OnChild() { Notify(&ForkHandler::AfterForkInChild, L"после клонирования процесса (в дочернем процессе)"); }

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

}  // namespace vuri
