#pragma once

#include <exception>
#include <string>

#include "base/export.h"

namespace vuri {
namespace detail {

// The exception that the thread and process primitives throw. It carries a
// code (-1 unless given), a message and a user message; what() is the message
// in UTF-8. Subclasses (FutureError, ExecutionInterruptedException, ...)
// derive from SystemExceptionBase, so that the whole family moves onto the
// library's common exception class by changing that one alias.
class VURI_EXPORT InterimException : public std::exception {
 public:
  InterimException(int code, std::wstring message, std::wstring user_message = {},
                   std::wstring details = {});
  explicit InterimException(std::wstring message, std::wstring user_message = {},
                            std::wstring details = {});
  ~InterimException() override;

  int ErrorCode() const noexcept { return code_; }
  const std::wstring& ErrorMessage() const noexcept { return message_; }
  const std::wstring& ErrorUserMessage() const noexcept { return user_message_; }
  const std::wstring& ErrorDetails() const noexcept { return details_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int code_;
  std::wstring message_;
  std::wstring user_message_;
  std::wstring details_;
  std::string what_;
};

using SystemExceptionBase = InterimException;

// Logs |message| as an error and throws SystemExceptionBase with code -1.
[[noreturn]] VURI_EXPORT void ThrowSystemError(const std::wstring& message);

// Replaces every "%1%" of |pattern| with |argument| ("%%" gives "%").
VURI_EXPORT std::wstring FormatOne(const std::wstring& pattern, const std::wstring& argument);

// The operating system's text for |error_number| (empty for 0).
VURI_EXPORT std::wstring SysErrorText(int error_number);

// Error log of the thread primitives. The library's log is not wired in yet:
// messages that are also thrown go nowhere, others go to stderr.
void LogSystemError(const std::wstring& message);

// UTF-32 to UTF-8 and back; invalid input is replaced by |replacement|.
VURI_EXPORT std::string WideToUtf8(const std::wstring& text, char replacement = '?');
VURI_EXPORT std::wstring Utf8ToWide(const std::string& bytes, wchar_t replacement = L'?');

}  // namespace detail
}  // namespace vuri
