#include "base/datetime/datetime_warning.h"

#include <utility>

namespace vuri {
namespace detail {
namespace {

const wchar_t kDateLimitsMessage[] = L"Выход за пределы допустимых значений при создании даты";
const wchar_t kInternalServerErrorMessage[] =
    L"An internal server error occurred.\nPlease try again later.";

std::string ToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    auto c = static_cast<std::uint32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The user-visible translation of a text; no translator is installed.
std::wstring Translate(const std::wstring& text) { return text; }

// Writes one warning record to the library log.
void LogWarning(const std::wstring& /*message*/) {}

template <typename T>
[[noreturn]] void ThrowFilled(int code, const wchar_t* templ, T a1, T a2, T a3) {
  const std::wstring args[3] = {std::to_wstring(a1), std::to_wstring(a2), std::to_wstring(a3)};
  std::wstring message = FillTemplate(templ, args, 3);
  std::wstring translated = Translate(templ);
  std::wstring user_message = FillTemplate(translated.c_str(), args, 3);
  LogWarning(message);
  throw DateTimeWarning(code, message, user_message);
}

}  // namespace

DateTimeError::DateTimeError(int code, std::wstring message, std::wstring user_message,
                             std::wstring details, bool warning)
    : code_(code),
      message_(std::move(message)),
      user_message_(std::move(user_message)),
      details_(std::move(details)),
      warning_(warning),
      what_(ToUtf8(message_)) {}

DateTimeError::~DateTimeError() = default;

const char* DateTimeError::what() const noexcept { return what_.c_str(); }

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
  LogWarning(message);
  throw DateTimeWarning(code, message, Translate(message));
}

void ThrowDateTimeError(const wchar_t* templ, const std::wstring& arg) {
  std::wstring message = FillTemplate(templ, &arg, 1);
  std::wstring user_message = FillTemplate(Translate(templ).c_str(), &arg, 1);
  LogWarning(message);
  throw DateTimeError(32001, message, user_message, std::wstring(), true);
}

void ThrowParseFailure(const std::wstring& text, int code) {
  std::wstring user_message = Translate(kInternalServerErrorMessage);
  LogWarning(text);
  throw DateTimeWarning(code, text, user_message);
}

void LogParseWarning(const std::wstring& text) { LogWarning(text); }

void ThrowDateLimitsFailure() { throw DateTimeWarning(kDateLimitsMessage); }

}  // namespace detail

DateTimeWarning::DateTimeWarning(const std::wstring& message)
    : DateTimeError(-1, message, std::wstring(), std::wstring(), true) {}
DateTimeWarning::DateTimeWarning(const std::wstring& message, const std::wstring& user_message)
    : DateTimeError(-1, message, user_message, std::wstring(), true) {}
DateTimeWarning::DateTimeWarning(const std::wstring& message, const std::wstring& user_message,
                                 const std::wstring& details)
    : DateTimeError(-1, message, user_message, details, true) {}
DateTimeWarning::DateTimeWarning(int code, const std::wstring& message)
    : DateTimeError(code, message, std::wstring(), std::wstring(), true) {}
DateTimeWarning::DateTimeWarning(int code, const std::wstring& message,
                                 const std::wstring& user_message)
    : DateTimeError(code, message, user_message, std::wstring(), true) {}
DateTimeWarning::DateTimeWarning(int code, const std::wstring& message,
                                 const std::wstring& user_message, const std::wstring& details)
    : DateTimeError(code, message, user_message, details, true) {}
DateTimeWarning::~DateTimeWarning() = default;

}  // namespace vuri
