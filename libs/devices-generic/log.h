#pragma once

// The client's logging call. Every log line of the client goes through Log:
// a level, a wide message and the text of the calling function become one
// line "<LEVEL  > <Class::Method> message". DEBUG, TRACE and INFO become one
// record of the base library's minimal level; WARNING and ERR go to the
// library's warning and error channels. Nothing here throws.
//
//   GENERIC_LOG(INFO, vuri::Format(L"opened %1%", name));
//   GENERIC_LOG(ERR, vuri::devices::generic::logging::SafeCopy(text));

#include <cstdint>
#include <string>

#include "base/strings/string_view.h"
#include "libs/devices-generic/method_name.h"

namespace vuri {
// The wide text type of the client.
using String = std::wstring;

namespace devices {
namespace generic {
namespace logging {

enum class GenericLogLevel : std::int32_t {
  DEBUG = 0,
  TRACE = 1,
  INFO = 2,
  WARNING = 3,
  ERR = 4,
};

// Supplies the rows of the GenericLogLevel description table: the names
// "GenericLogLevel::DEBUG"... and the level words padded to seven
// characters, so that the message columns of consecutive lines line up.
struct GenericLogLevelAssistant {
  struct Row {
    GenericLogLevel value;
    const wchar_t* name;
    const wchar_t* description;
  };
  static const Row* Rows(std::size_t& count) noexcept;
};

// Composes "%1% <%2%> %3%" from the padded level word, |method| (UTF-8,
// invalid bytes shown as '.') and |message| and routes it by |level|. Any
// failure while the line is built means nothing is written. Called from any
// thread.
void Log(GenericLogLevel level, const String& message, const std::string& method) noexcept;
// The same with the method text taken from |method|.
void Log(GenericLogLevel level, const String& message, const MethodName& method) noexcept;
// Routes a ready |line| as Log does, without composing anything.
void Log(GenericLogLevel level, const String& line) noexcept;

// A copy of |message|, or an empty text when copying fails.
String SafeCopy(const String& message) noexcept;
String SafeCopy(StringView message) noexcept;
// A null pointer gives an empty text.
String SafeCopy(const wchar_t* message) noexcept;
// The same copies without the catch.
String UnsafeCopy(const String& message);
String UnsafeCopy(StringView message);
String UnsafeCopy(const wchar_t* message);

// Writes |text| to standard output through the library's escaping writer
// and flushes; swallows every error.
void PrintToConsole(const String& text) noexcept;

}  // namespace logging
}  // namespace generic
}  // namespace devices
}  // namespace vuri

// Logs |message| (a vuri::String expression) at the GenericLogLevel
// enumerator |level| with the enclosing function's name.
#define GENERIC_LOG(level, message)                                                             \
  ::vuri::devices::generic::logging::Log(::vuri::devices::generic::logging::GenericLogLevel::level, \
                                         (message),                                                 \
                                         ::vuri::devices::generic::logging::MethodName(__PRETTY_FUNCTION__))
