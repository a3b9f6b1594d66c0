#pragma once

// The client's log call as the frame uses it. Every line reads
// "<LEVEL  > <method> message", where the method is taken from the calling
// function's signature (FH_METHOD). DEBUG, TRACE and INFO go to the base
// library's log as one record, WARNING and ERR through its warning and error
// functions. Never throws.

#include <string>

#include "base/strings/format.h"

namespace vuri {
namespace farhand {

enum class ClientLogLevel : int { kDebug = 0, kTrace = 1, kInfo = 2, kWarning = 3, kError = 4 };

// Writes one line; a failure while building it is swallowed.
void ClientLog(ClientLogLevel level, const std::wstring& message, const char* signature) noexcept;

// The method text of a signature: the last scope name and the function name
// ("Application::Create"); a lambda shows as "(anonymous class)::operator()".
std::string MethodText(const char* signature);

}  // namespace farhand
}  // namespace vuri

#define FH_METHOD __PRETTY_FUNCTION__

// FH_LOG(kInfo, L"text %1%", arg...): formats the "%N%" template and logs
// it; a template that fails to format gives an empty line.
#define FH_LOG(level, ...) \
  ::vuri::farhand::ClientLog(::vuri::farhand::ClientLogLevel::level, ::vuri::Format(__VA_ARGS__), FH_METHOD)
