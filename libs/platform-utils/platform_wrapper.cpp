#include "libs/platform-utils/platform_wrapper.h"

#include <utility>

namespace platform_utils {

namespace {

CreationHook& Hook() {
  static CreationHook* hook = new CreationHook;
  return *hook;
}

}  // namespace

void SetCreationHookForTesting(CreationHook hook) { Hook() = std::move(hook); }

void RunCreationHook(const char* implementation) {
  const CreationHook& hook = Hook();
  if (hook) hook(implementation);
}

}  // namespace platform_utils
