// The one place through which this library writes its log lines. Every line
// carries a level, the message as wide text and the signature of the calling
// function (__PRETTY_FUNCTION__), from which the client's logging call takes
// the method text. Writing a line never throws.
#pragma once

#include <functional>
#include <string>

namespace platform_utils {

enum class LogLevel { kDebug = 0, kTrace = 1, kInfo = 2, kWarning = 3, kError = 4 };

// Writes one line; a failure while writing is swallowed.
void WriteLog(LogLevel level, const std::wstring& message, const char* signature) noexcept;
void WriteLog(LogLevel level, const std::string& utf8_message, const char* signature) noexcept;

// Receives every line instead of the default destination while set (tests
// capture lines with it). Set it while no other thread logs.
using LogSink = std::function<void(LogLevel, const std::wstring& message, const std::string& signature)>;
void SetLogSinkForTesting(LogSink sink);

}  // namespace platform_utils

#define PU_LOG(level, message) \
  ::platform_utils::WriteLog(::platform_utils::LogLevel::level, (message), __PRETTY_FUNCTION__)
