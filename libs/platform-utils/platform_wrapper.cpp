#include "libs/platform-utils/platform_wrapper.h"

#include <utility>

#include "libs/platform-utils/test_hook.h"

namespace platform_utils {

namespace {

TestHook<void(const std::string&)>& Hook() {
  static auto* hook = new TestHook<void(const std::string&)>;
  return *hook;
}

}  // namespace

void SetCreationHookForTesting(CreationHook hook) { Hook().Set(std::move(hook)); }

void RunCreationHook(const char* implementation) {
  if (const auto hook = Hook().Get()) (*hook)(implementation);
}

}  // namespace platform_utils
