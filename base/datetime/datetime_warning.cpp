#include "base/datetime/datetime_warning.h"

#include "base/codecs/throw_helpers.h"
#include "base/strings/string_view.h"

namespace vuri {

VURI_DEFINE_EXCEPTION(DateTimeWarning);

namespace detail {
namespace {

const wchar_t kDateLimitsMessage[] = L"Выход за пределы допустимых значений при создании даты";

// The user-visible translation of a text; no translator is installed.
std::wstring Translate(const std::wstring& text) { return text; }

template <typename T>
[[noreturn]] void ThrowFilled(int code, const wchar_t* templ, T a1, T a2, T a3) {
  const std::wstring args[3] = {std::to_wstring(a1), std::to_wstring(a2), std::to_wstring(a3)};
  std::wstring message = FillTemplate(templ, args, 3);
  std::wstring user_message = FillTemplate(Translate(templ).c_str(), args, 3);
  LogWarningBeforeThrow(StringView(message));
  throw DateTimeWarning(code, message, user_message);
}

}  // namespace

std::wstring FillTemplate(const wchar_t* templ, const std::wstring* args, int count) {
  std::wstring out;
  for (const wchar_t* p = templ; *p; ++p) {
    if (*p == L'%') {
      if (p[1] == L'%') {
        out += L'%';
        ++p;
        continue;
      }
      const wchar_t* q = p + 1;
      int n = 0;
      while (*q >= L'0' && *q <= L'9' && n < 1000) n = n * 10 + (*q++ - L'0');
      if (q != p + 1 && *q == L'%' && n >= 1 && n <= count) {
        out += args[n - 1];
        p = q;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

void ThrowDateTimeWarning(int code, const wchar_t* templ, int a1, int a2, int a3) {
  ThrowFilled<int>(code, templ, a1, a2, a3);
}

void ThrowDateTimeWarning(int code, const wchar_t* templ, std::uint16_t a1, std::uint16_t a2,
                          std::uint16_t a3) {
  ThrowFilled<unsigned>(code, templ, a1, a2, a3);
}

void ThrowDateTimeWarning(int code, const wchar_t* text) {
  std::wstring message(text);
  LogWarningBeforeThrow(StringView(message));
  throw DateTimeWarning(code, message, Translate(message));
}

void ThrowDateTimeError(const wchar_t* templ, const std::wstring& arg) {
  std::wstring message = FillTemplate(templ, &arg, 1);
  std::wstring user_message = FillTemplate(Translate(templ).c_str(), &arg, 1);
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
