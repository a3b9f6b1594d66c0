#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "base/export.h"

namespace vuri {

namespace detail {

// The error record shared by the date and time failures: a code, a developer
// message, a user message, details and the warning mark. Stands in for the
// library's common exception base until the date and time types move onto it.
class VURI_EXPORT DateTimeError : public std::exception {
 public:
  DateTimeError(int code, std::wstring message, std::wstring user_message,
                std::wstring details, bool warning);
  ~DateTimeError() override;

  int ErrorCode() const { return code_; }
  const std::wstring& ErrorMessage() const { return message_; }
  const std::wstring& ErrorUserMessage() const { return user_message_; }
  const std::wstring& ErrorDetails() const { return details_; }
  bool IsWarning() const { return warning_; }

  // The developer message in UTF-8.
  const char* what() const noexcept override;

 private:
  int code_;
  std::wstring message_;
  std::wstring user_message_;
  std::wstring details_;
  bool warning_;
  std::string what_;
};

}  // namespace detail

// The warning that the date and time types and their parsers raise. Every
// instance carries the warning mark; without a code the code is -1.
class VURI_EXPORT DateTimeWarning : public detail::DateTimeError {
 public:
  explicit DateTimeWarning(const std::wstring& message);
  DateTimeWarning(const std::wstring& message, const std::wstring& user_message);
  DateTimeWarning(const std::wstring& message, const std::wstring& user_message,
                  const std::wstring& details);
  DateTimeWarning(int code, const std::wstring& message);
  DateTimeWarning(int code, const std::wstring& message, const std::wstring& user_message);
  DateTimeWarning(int code, const std::wstring& message, const std::wstring& user_message,
                  const std::wstring& details);
  ~DateTimeWarning() override;
};

namespace detail {

// Fills "%1%", "%2%", "%3%" of a template with decimal numbers and "%%" with
// "%".
VURI_EXPORT std::wstring FillTemplate(const wchar_t* templ, const std::wstring* args,
                                      int count);

// Fills the template with the three numbers, logs the message as a warning and
// throws DateTimeWarning (code, message, translated template filled alike).
[[noreturn]] VURI_EXPORT void ThrowDateTimeWarning(int code, const wchar_t* templ, int a1,
                                                   int a2, int a3);
[[noreturn]] VURI_EXPORT void ThrowDateTimeWarning(int code, const wchar_t* templ,
                                                   std::uint16_t a1, std::uint16_t a2,
                                                   std::uint16_t a3);
// The form without arguments: the text is the message.
[[noreturn]] VURI_EXPORT void ThrowDateTimeWarning(int code, const wchar_t* text);

// Fills "%1%" with the ready text, logs it as a warning and throws the common
// exception with code 32001 and the warning mark set.
[[noreturn]] VURI_EXPORT void ThrowDateTimeError(const wchar_t* templ, const std::wstring& arg);

// Logs the text as a warning and throws DateTimeWarning (code, text, the
// translated internal-error user message).
[[noreturn]] VURI_EXPORT void ThrowParseFailure(const std::wstring& text, int code);

// Writes a parser's warning to the log; throws nothing.
VURI_EXPORT void LogParseWarning(const std::wstring& text);

// The refusal of a part that does not fit the calendar's 16-bit fields:
// DateTimeWarning with code -1 and no user message, not logged.
[[noreturn]] VURI_EXPORT void ThrowDateLimitsFailure();

}  // namespace detail
}  // namespace vuri
