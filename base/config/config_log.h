// Where the configuration store writes its own log lines. The store sits
// below logging (logging reads its level from the store), so it writes through
// this hook, which logging installs once it stands; without a hook nothing is
// written. Ordinary lines carry their detail level (1 the least detailed);
// errors and warnings carry kError and kWarning and are always written.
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

constexpr int kError = -2;
constexpr int kWarning = -1;

// Installs (or, with empty functions, removes) the hook. Thread-safe.
VURI_EXPORT void SetSink(LevelCheck check, LineWriter write);
VURI_EXPORT bool CheckLevel(int level);
VURI_EXPORT void Write(int level, const std::wstring& text);
// Writes an error line (level kError) whatever the check says.
VURI_EXPORT void ErrorMsg(const std::wstring& text);
// Writes a warning line (level kWarning).
VURI_EXPORT void WarningMsg(const std::wstring& text);

}  // namespace config_log
}  // namespace vuri
