#pragma once

// The frame's shorthand for the client's logging call:
//   FH_LOG(kInfo, L"text %1%", arg...)
// formats the "%N%" template (a template that fails to format gives an
// empty line, which is still written) and logs it with the enclosing
// function's method text. Never throws.

#include <string>

#include "base/strings/format.h"
#include "libs/devices-generic/log.h"

namespace vuri {
namespace farhand {
namespace log_level {
using ::vuri::devices::generic::logging::GenericLogLevel;
constexpr GenericLogLevel kDebug = GenericLogLevel::DEBUG;
constexpr GenericLogLevel kTrace = GenericLogLevel::TRACE;
constexpr GenericLogLevel kInfo = GenericLogLevel::INFO;
constexpr GenericLogLevel kWarning = GenericLogLevel::WARNING;
constexpr GenericLogLevel kError = GenericLogLevel::ERR;
}  // namespace log_level
}  // namespace farhand
}  // namespace vuri

#define FH_LOG(level, ...)                                                                         \
  ::vuri::devices::generic::logging::Log(::vuri::farhand::log_level::level, ::vuri::Format(__VA_ARGS__), \
                                         ::vuri::devices::generic::logging::MethodName(__PRETTY_FUNCTION__))
