#pragma once

// Error reporting of the process and interprocess code. Until the logger is
// wired in, errors go through this one hook: by default to the throw
// helpers' error-log hook; tests may install their own receiver.

#include <string>

#include "base/export.h"

namespace vuri {
namespace detail {

using ProcessErrorReceiver = void (*)(const std::wstring& message);

// Reports an error of the process code. Never throws.
VURI_EXPORT void LogProcessError(const std::wstring& message) noexcept;
// Installs a receiver (null restores the default); returns the previous one.
VURI_EXPORT ProcessErrorReceiver SetProcessErrorReceiver(ProcessErrorReceiver receiver) noexcept;

}  // namespace detail
}  // namespace vuri
