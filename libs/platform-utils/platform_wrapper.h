// The shape shared by the platform utility wrappers (EnvSettingsModule,
// PrivilegeElevator, SystemActions, OperationSystemQualifier, ...): the
// wrapper creates its platform implementation in its constructor; when that
// throws, it logs "<Wrapper> create exception: <what>" (or "<Wrapper> create
// unhandled exception") at ERR, stays without implementation and answers
// every operation with its default. It never throws itself.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "libs/platform-utils/log.h"

namespace platform_utils {

// Called with the implementation's name right before each implementation is
// created; a hook that throws makes that creation fail. Tests set it; it is
// empty otherwise. It may be set while other threads create wrappers.
using CreationHook = std::function<void(const std::string& implementation)>;
void SetCreationHookForTesting(CreationHook hook);
void RunCreationHook(const char* implementation);

// Runs `make` (which returns the new implementation) under the rule above.
// `signature` is the wrapper constructor's __PRETTY_FUNCTION__.
template <class Pointer, class Make>
Pointer CreateImplementation(const char* wrapper, const char* implementation, const char* signature,
                             Make make) noexcept {
  try {
    RunCreationHook(implementation);
    return make();
  } catch (const std::exception& e) {
    WriteLog(LogLevel::ERR, std::string(wrapper) + " create exception: " + e.what(), signature);
  } catch (...) {
    WriteLog(LogLevel::ERR, std::string(wrapper) + " create unhandled exception", signature);
  }
  return Pointer();
}

}  // namespace platform_utils
