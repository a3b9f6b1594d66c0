#pragma once

// The functions through which the library and the client write errors and
// warnings to the log, the functions that log and then throw, the start and
// end of operations, and the alarm list that lets code react to fatal errors.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "base/export.h"
#include "base/log/log_level.h"
#include "base/methods/error_source_func.h"
#include "base/strings/string_view.h"

namespace vuri {

// A record of level 1, message type 2, with the user message; for a fatal
// error the alarm list is told first and the record gets the fatal flag.
VURI_EXPORT void WriteErrorMsgToLog(StringView message, StringView user_message, bool fatal) noexcept;
VURI_EXPORT void WriteErrorMsgToLog(const std::wstring& message, const std::wstring& user_message,
                                    bool fatal) noexcept;
VURI_EXPORT void ErrorMsg(StringView message) noexcept;
VURI_EXPORT void ErrorMsg(const std::wstring& message) noexcept;
inline void ErrorMsg(const wchar_t* message) noexcept { ErrorMsg(StringView(message)); }
VURI_EXPORT void ErrorUserMsg(const std::wstring& message, const std::wstring& user_message) noexcept;
VURI_EXPORT void FatalErrorMsg(StringView message) noexcept;
VURI_EXPORT void FatalErrorMsg(const std::wstring& message) noexcept;
inline void FatalErrorMsg(const wchar_t* message) noexcept { FatalErrorMsg(StringView(message)); }
// A record of level 1, message type 1.
VURI_EXPORT void WarningMsg(StringView message) noexcept;
VURI_EXPORT void WarningMsg(const std::wstring& message) noexcept;
inline void WarningMsg(const wchar_t* message) noexcept { WarningMsg(StringView(message)); }

// Start (record type 36) and end (record type 37) of an operation; level 3
// unless given.
VURI_EXPORT void LogStartMsg(const std::wstring& message) noexcept;
VURI_EXPORT void LogStartMsg(logging::LogLevel level, const std::wstring& message) noexcept;
VURI_EXPORT void LogFinishMsg(const std::wstring& message, boost::optional<int> period_ms) noexcept;
VURI_EXPORT void LogFinishMsg(logging::LogLevel level, const std::wstring& message,
                              boost::optional<int> period_ms) noexcept;

// Logs the message directly followed by the text of errno.
VURI_EXPORT void SysErrorMsg(const std::wstring& message) noexcept;
// The same, then throws vuri::Exception of the joined text (code -1).
[[noreturn]] VURI_EXPORT void SysError(const std::wstring& message);
[[noreturn]] VURI_EXPORT void SysError(const std::wstring& message, const std::wstring& user_message);

namespace detail {
// Logs the 8-bit text of a caught exception (UTF-8, bad bytes as U+FFFD).
VURI_EXPORT void WriteExceptionErrorMessage(const char* text) noexcept;
}  // namespace detail

// Subscribers that are told of every fatal error. Ids are indexes that stay
// valid and are never reused.
class VURI_EXPORT AlarmList {
 public:
  using Subscriber = std::function<void(const std::wstring&)>;

  static AlarmList& Instance();
  std::uint64_t Subscribe(Subscriber subscriber) const;
  void Unsubscribe(std::uint64_t id);
  // Calls every subscriber with the message outside the lock; a subscriber's
  // exception becomes one error line. Reports raised by a subscriber on the
  // same thread are ignored. Never throws.
  void Report(StringView message) const noexcept;

 private:
  AlarmList() = default;
};

// Inside a catch handler: the method a caught vuri::Exception left, or null.
VURI_EXPORT const ErrorSourceFuncInfo* TryGetErrorSourceFunc() noexcept;

}  // namespace vuri
