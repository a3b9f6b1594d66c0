#pragma once

// Small process-level helpers: sleeping, the operating-system user name, the
// path of the running executable. The bit-mask helper b2m is in bits.h.

#include <cstdint>
#include <optional>
#include <string>

#include "base/export.h"

namespace vuri {

class DateTime;
class DateTimeDelta;

// Sleeps the calling thread for the duration (an interruption point for a
// Boost thread). A zero or negative duration returns at once.
VURI_EXPORT void SleepFor(const DateTimeDelta& duration);
// Sleeps until the moment, measured against DateTime::Now() once at the call;
// a moment in the past returns at once.
VURI_EXPORT void SleepUntil(const DateTime& moment);

namespace icu {
// Always false: the library has no ICU back end.
VURI_EXPORT bool IsIcuInitialized();
}  // namespace icu

// The effective user's name from the user database, else the login name, else
// empty. Throws the encoding exception for a name that is not valid UTF-8.
VURI_EXPORT std::optional<std::wstring> GetOSUserName();

// The path of the running executable as the system reports it (not made
// canonical), whole however long. Throws vuri::Exception when it cannot be read.
VURI_EXPORT std::wstring GetCurrentExecutablePath();

}  // namespace vuri
