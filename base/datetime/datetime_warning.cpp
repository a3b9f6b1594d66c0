#include "base/datetime/datetime_warning.h"

#include "base/codecs/throw_helpers.h"
#include "base/log/translation.h"
#include "base/strings/format.h"
#include "base/strings/string_view.h"

namespace vuri {

VURI_DEFINE_EXCEPTION(DateTimeWarning);

namespace detail {
namespace {

const wchar_t kDateLimitsMessage[] = L"Выход за пределы допустимых значений при создании даты";

// The developer's message: the template filled with the arguments.
template <typename... Args>
std::wstring Filled(StringView templ, const Args&... args) {
  std::wstring text;
  AppendFormat(text, templ, args...);
  return text;
}

// The user's message: the template's translation filled the same way. A
// translation that does not render falls back to the developer's message.
template <typename... Args>
std::wstring TranslatedAndFilled(const wchar_t* templ, const std::wstring& message,
                                 const Args&... args) {
  const std::wstring translated = rk(templ);
  try {
    return Filled(StringView(translated), args...);
  } catch (const Exception&) {
    return message;
  }
}

template <typename T>
[[noreturn]] void ThrowFilled(int code, const wchar_t* templ, T a1, T a2, T a3) {
  std::wstring message = Filled(StringView(templ), a1, a2, a3);
  std::wstring user_message = TranslatedAndFilled(templ, message, a1, a2, a3);
  LogWarningBeforeThrow(StringView(message));
  throw DateTimeWarning(code, message, user_message);
}

}  // namespace

void ThrowDateTimeWarning(int code, const wchar_t* templ, int a1, int a2, int a3) {
  ThrowFilled<int>(code, templ, a1, a2, a3);
}

void ThrowDateTimeWarning(int code, const wchar_t* templ, std::int64_t a1, std::int64_t a2,
                          std::int64_t a3) {
  ThrowFilled<std::int64_t>(code, templ, a1, a2, a3);
}

void ThrowDateTimeWarning(int code, const wchar_t* templ, std::uint16_t a1, std::uint16_t a2,
                          std::uint16_t a3) {
  ThrowFilled<unsigned>(code, templ, a1, a2, a3);
}

void ThrowDateTimeWarning(int code, const wchar_t* text) {
  std::wstring message(text);
  LogWarningBeforeThrow(StringView(message));
  throw DateTimeWarning(code, message, rk(message));
}

void ThrowDateTimeError(const wchar_t* templ, const std::wstring& arg) {
  std::wstring message = Filled(StringView(templ), arg);
  std::wstring user_message = TranslatedAndFilled(templ, message, arg);
  LogWarningBeforeThrow(StringView(message));
  Exception error(32001, message, user_message);
  error.SetType(Exception::kWarning);
  throw error;
}

void ThrowParseFailure(const std::wstring& text, int code) {
  std::wstring user_message = InternalErrorUserMessage();
  LogWarningBeforeThrow(StringView(text));
  throw DateTimeWarning(code, text, user_message);
}

void LogParseWarning(const std::wstring& text) { LogWarningBeforeThrow(StringView(text)); }

void ThrowDateLimitsFailure() { throw DateTimeWarning(kDateLimitsMessage); }

}  // namespace detail
}  // namespace vuri
