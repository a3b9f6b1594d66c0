#pragma once

// Error records of the device framework: ErrorDetailed (a code, a
// user-visible description and a technical message) and ExceptionStack (the
// place of a failing call).

#include <cstdint>
#include <exception>
#include <string>

#include <boost/optional.hpp>

#include "base/codecs/exception.h"
#include "base/strings/stringify.h"
#include "libs/devices-generic/error_code.h"
#include "libs/devices-generic/log.h"

namespace vuri {
namespace devices {
namespace generic {
namespace types {

class ErrorDetailed {
 public:
  // UNKNOWN_ERROR with its table description ("Неизвестная ошибка").
  ErrorDetailed();
  // |description| through vuri::rk; an empty description when copying the
  // translated text fails.
  ErrorDetailed(std::int32_t code, const String& description);
  // |description| through vuri::rk, or the code's table description when
  // |description| is null.
  ErrorDetailed(ErrorCode code, const wchar_t* description);
  // |description| through vuri::rk when given, else none.
  ErrorDetailed(std::int32_t code, const boost::optional<String>& description);
  // The library exception's code, user message (through vuri::rk) and
  // developer message.
  explicit ErrorDetailed(const vuri::Exception& e);
  // UNKNOWN_ERROR with what() decoded from UTF-8 (through vuri::rk).
  explicit ErrorDetailed(const std::exception& e);

  // The description when present, else the code's table description (a
  // code without a row logs a warning and gives an empty text).
  String DescriptionText() const;
  // A library exception: code, message (or DescriptionText) and
  // DescriptionText as the user message.
  vuri::Exception ToException() const;

  std::int32_t mCode = static_cast<std::int32_t>(ErrorCode::UNKNOWN_ERROR);
  boost::optional<String> mDescription;
  boost::optional<String> mMessage;
};

struct ExceptionStack {
  // |method| is UTF-8 (invalid bytes shown as '.'); null gives
  // "UNKNOWN_METHOD". A null |file| means no file; the line is always set.
  explicit ExceptionStack(const char* method = nullptr, const wchar_t* file = nullptr, std::int32_t line = 0);
  ExceptionStack(const std::string& method, const wchar_t* file, std::int32_t line);
  ExceptionStack(const String& method, const wchar_t* file, std::int32_t line);
  // Method only: no file, no line.
  explicit ExceptionStack(const String& method) noexcept;

  String mMethod;
  boost::optional<String> mFile;
  boost::optional<std::int32_t> mLine;
};

}  // namespace types
}  // namespace generic
}  // namespace devices

// "Code: <code>, Desc: <DescriptionText>".
template <>
struct Stringify<devices::generic::types::ErrorDetailed> {
  static void ToString(const Allocator<wchar_t>& a, const devices::generic::types::ErrorDetailed& e);
};

}  // namespace vuri

// The place of the current call, for an ExceptionStack.
#define GENERIC_EXCEPTION_STACK()                                                                                 \
  ::vuri::devices::generic::types::ExceptionStack(::vuri::devices::generic::logging::MethodName(__PRETTY_FUNCTION__) \
                                                      .ToString(),                                                \
                                                  GENERIC_WIDEN(__FILE__), __LINE__)
#define GENERIC_WIDEN_IMPL(text) L##text
#define GENERIC_WIDEN(text) GENERIC_WIDEN_IMPL(text)
