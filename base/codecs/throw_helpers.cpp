#include "base/codecs/throw_helpers.h"

#include <cerrno>
#include <cstring>

#include "base/codecs/action_trace.h"
#include "base/codecs/encoding.h"
#include "base/codecs/utf8_basic.h"
#include "base/log/translation.h"

namespace vuri {

std::wstring GetSysErrorMsg() {
  const int error = errno;
  if (error == 0) return std::wstring();
  char buffer[256];
  // GNU strerror_r: returns the text, which may or may not be in `buffer`.
  const char* message = ::strerror_r(error, buffer, sizeof(buffer));
  return DecodeExceptionMessage(BinaryStringView(message));
}

namespace detail {

// LogErrorBeforeThrow and LogWarningBeforeThrow are the error log functions
// (base/log/error_log.cpp).

std::wstring InternalErrorUserMessage() { return rk(INTERNAL_SERVER_ERROR_MSG); }

void ThrowInternalError(const std::wstring& message, int code) {
  LogErrorBeforeThrow(message);
  throw Exception(code, message, InternalErrorUserMessage());
}

void ThrowError(const wchar_t* message) { ThrowInternalError(message ? message : L"", -1); }

void ThrowError(const StringView& message) { ThrowInternalError(message.to_string(), -1); }

void ThrowError(int code, const wchar_t* message) { ThrowInternalError(message ? message : L"", code); }

void ThrowError(int code, StringView message) { ThrowInternalError(message.to_string(), code); }

void ThrowError(int code, const std::wstring& message) { ThrowInternalError(message, code); }

void ThrowErrorWithTrace(StringView message) {
  ThrowInternalError(trace_utils::BuildTraceErrorMessage(message), -1);
}

void ThrowWarning(const std::wstring& message, int code) {
  LogWarningBeforeThrow(message);
  Exception e(code, message, InternalErrorUserMessage());
  e.SetType(Exception::kWarning);
  throw e;
}

}  // namespace detail
}  // namespace vuri
