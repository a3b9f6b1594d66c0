// The library's log: lines go to a callback that the application installs.
#pragma once

#include <functional>
#include <string>

namespace rtc {

enum class LogLevel { None = 0, Fatal = 1, Error = 2, Warning = 3, Info = 4, Debug = 5, Verbose = 6 };

using LogCallback = std::function<void(LogLevel level, std::string message)>;

// Installs `callback` for every line at `level` or more severe; replaces the
// previous logger. Without a logger nothing is written. Callable from any
// thread; the callback may be called on any of the library's threads.
void InitLogger(LogLevel level, LogCallback callback = nullptr);

namespace detail {
bool LogEnabled(LogLevel level);
void Log(LogLevel level, const std::string& message);
}  // namespace detail

}  // namespace rtc
