// The one place through which this library writes its log lines: the
// client's logging call with the calling function's method text. A message
// may be wide text or UTF-8 (each invalid sequence shown as "."). Writing a
// line never throws.
#pragma once

#include <string>

#include "libs/devices-generic/log.h"

namespace platform_utils {

using LogLevel = vuri::devices::generic::logging::GenericLogLevel;

void WriteLog(LogLevel level, const std::wstring& message, const char* signature) noexcept;
void WriteLog(LogLevel level, const std::string& utf8_message, const char* signature) noexcept;

}  // namespace platform_utils

// Logs `message` at the GenericLogLevel enumerator `level` with the
// enclosing function's method text.
#define PU_LOG(level, message) \
  ::platform_utils::WriteLog(::platform_utils::LogLevel::level, (message), __PRETTY_FUNCTION__)
