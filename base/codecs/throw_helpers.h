#pragma once

// Helpers through which the library raises its internal errors: each writes
// the message to the error (or warning) log and then throws vuri::Exception
// with the message and, as user message, the internal-error text. None of
// them returns.
//
// The log side goes through LogErrorBeforeThrow / LogWarningBeforeThrow, the
// one place that writes these messages to the log.

#include <string>

#include "base/codecs/exception.h"
#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/format.h"
#include "base/strings/string_view.h"

namespace vuri {

// The text of the calling thread's errno (UTF-8, malformed bytes as U+FFFD),
// or the empty text when errno is 0.
VURI_EXPORT std::wstring GetSysErrorMsg();

namespace detail {

// Writes `message` to the error log before it is thrown. Never throws.
VURI_EXPORT void LogErrorBeforeThrow(StringView message) noexcept;
// Writes `message` to the warning log before it is thrown. Never throws.
VURI_EXPORT void LogWarningBeforeThrow(StringView message) noexcept;
// The user message of internal errors, in the interface language.
VURI_EXPORT std::wstring InternalErrorUserMessage();

// Logs the message as an error and throws vuri::Exception(code, message,
// internal-error user message).
[[noreturn]] VURI_EXPORT void ThrowInternalError(const std::wstring& message, int code = -1);
// The same with code -1, or with the given code.
[[noreturn]] VURI_EXPORT void ThrowError(const wchar_t* message);
[[noreturn]] VURI_EXPORT void ThrowError(const StringView& message);
[[noreturn]] VURI_EXPORT void ThrowError(int code, const wchar_t* message);
[[noreturn]] VURI_EXPORT void ThrowError(int code, StringView message);
[[noreturn]] VURI_EXPORT void ThrowError(int code, const std::wstring& message);
// Prefixes the message with the action trace of the calling context and
// raises it as ThrowInternalError does, with code -1.
[[noreturn]] VURI_EXPORT void ThrowErrorWithTrace(StringView message);

// Logs the message as a warning and throws vuri::Exception of kind warning
// with the code, the message and the internal-error user message.
[[noreturn]] VURI_EXPORT void ThrowWarning(const std::wstring& message, int code = -1);

// Renders the "%N%" template with the arguments and raises the text as
// ThrowInternalError does (code -1 in the form without a code). A template
// that cannot be rendered raises its own formatting error instead.
template <class... Args>
[[noreturn]] void ThrowFormattedError(int code, const wchar_t* tmpl, const Args&... args) {
  std::wstring message;
  StlContainerAllocator<std::wstring> a(message);
  FormatWithArgs<wchar_t, Args...>(a, tmpl, args...);
  ThrowInternalError(message, code);
}
template <class... Args>
[[noreturn]] void ThrowFormattedError(const wchar_t* tmpl, const Args&... args) {
  ThrowFormattedError(-1, tmpl, args...);
}

// Fills "%1%" of the template with `arg` and raises it with code -1.
template <class T>
[[noreturn]] void ThrowError(const wchar_t* tmpl, const T& arg) {
  ThrowFormattedError(-1, tmpl, arg);
}

}  // namespace detail
}  // namespace vuri
