#pragma once

#include <string>

#include "base/codecs/exception.h"
#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace detail {

// Logs |message| as an error and throws vuri::Exception with code -1 and the
// internal-error user message.
[[noreturn]] VURI_EXPORT void ThrowSystemError(const std::wstring& message);

// Replaces every "%1%" of |pattern| with |argument| ("%%" gives "%").
VURI_EXPORT std::wstring FormatOne(const std::wstring& pattern, const std::wstring& argument);

// The operating system's text for |error_number| (empty for 0).
VURI_EXPORT std::wstring SysErrorText(int error_number);

// Writes |message| to the error log ahead of throwing it.
void LogSystemError(const std::wstring& message);

// UTF-32 to UTF-8 and back; invalid input is replaced by |replacement|.
VURI_EXPORT std::string WideToUtf8(StringView text, char replacement = '?');
VURI_EXPORT std::wstring Utf8ToWide(const std::string& bytes, wchar_t replacement = L'?');

}  // namespace detail
}  // namespace vuri
