#pragma once

#include <cstdint>
#include <string>

#include "base/codecs/exception.h"
#include "base/export.h"

namespace vuri {

// The warning that the date and time types and their parsers raise. Every
// instance carries the warning mark; without a code the code is -1.
VURI_DECLARE_EXCEPTION(DateTimeWarning, WarningException);

namespace detail {

// Fills the "%N%" template (vuri::Format) with the three numbers, logs the
// message as a warning and throws DateTimeWarning (code, message, the
// template's translation by rk filled alike).
[[noreturn]] VURI_EXPORT void ThrowDateTimeWarning(int code, const wchar_t* templ, int a1,
                                                   int a2, int a3);
[[noreturn]] VURI_EXPORT void ThrowDateTimeWarning(int code, const wchar_t* templ,
                                                   std::int64_t a1, std::int64_t a2,
                                                   std::int64_t a3);
[[noreturn]] VURI_EXPORT void ThrowDateTimeWarning(int code, const wchar_t* templ,
                                                   std::uint16_t a1, std::uint16_t a2,
                                                   std::uint16_t a3);
// The form without arguments: the text is the message, its translation by rk
// the user message.
[[noreturn]] VURI_EXPORT void ThrowDateTimeWarning(int code, const wchar_t* text);

// Fills "%1%" with the ready text, logs it as a warning and throws
// vuri::Exception with code 32001, the translated template filled alike as
// user message and the warning mark set.
[[noreturn]] VURI_EXPORT void ThrowDateTimeError(const wchar_t* templ, const std::wstring& arg);

// Logs the text as a warning and throws DateTimeWarning (code, text, the
// internal-error user message).
[[noreturn]] VURI_EXPORT void ThrowParseFailure(const std::wstring& text, int code);

// Writes a parser's warning to the log; throws nothing.
VURI_EXPORT void LogParseWarning(const std::wstring& text);

// The refusal of a part that does not fit the calendar's 16-bit fields:
// DateTimeWarning with code -1 and no user message, not logged.
[[noreturn]] VURI_EXPORT void ThrowDateLimitsFailure();

}  // namespace detail
}  // namespace vuri
