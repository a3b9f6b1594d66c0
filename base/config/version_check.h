// Run-time check that the loaded library is the version a module was built
// against.
#pragma once

#include <string>

#include "base/export.h"

namespace vuri {
namespace version {

// The library's core version, "22.4100".
VURI_EXPORT const std::wstring& GetCoreVersion();

// True when `version` is the core version, byte for byte. Otherwise writes
// the mismatch to the error log and returns false; a null text counts as an
// empty one. `module` is not read. A text that is not valid in the default
// 8-bit encoding makes the message's decoding throw.
VURI_EXPORT bool CheckDllVer(void* module, const char* version);

}  // namespace version
}  // namespace vuri
