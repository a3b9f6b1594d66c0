// Where the configuration store writes its own log lines. The store sits
// below logging (logging reads its level from the store), so it writes through
// this hook, which logging installs once it stands; without a hook nothing is
// written. Levels: 0 errors, 1 informational, 2.. more detailed.
#pragma once

#include <functional>
#include <string>

#include "base/export.h"

namespace vuri {
namespace config_log {

// True when a line of `level` would be written.
using LevelCheck = std::function<bool(int level)>;
// Writes one record.
using LineWriter = std::function<void(int level, const std::wstring& text)>;

constexpr int kError = 0;

// Installs (or, with empty functions, removes) the hook. Thread-safe.
VURI_EXPORT void SetSink(LevelCheck check, LineWriter write);
VURI_EXPORT bool CheckLevel(int level);
VURI_EXPORT void Write(int level, const std::wstring& text);
// Writes an error line (level kError) whatever the check says.
VURI_EXPORT void ErrorMsg(const std::wstring& text);

}  // namespace config_log
}  // namespace vuri
