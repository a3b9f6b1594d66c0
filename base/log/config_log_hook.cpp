// The configuration store sits below logging and writes its own lines through
// a hook; logging installs that hook when the library loads, so that the
// store's errors, warnings and parameter lines reach the process's log.
#include "base/config/config_log.h"
#include "base/log/error_log.h"
#include "base/log/logger.h"

namespace vuri {
namespace log {
namespace {

bool ConfigLineWanted(int level) {
  if (level == config_log::kError || level == config_log::kWarning) return true;
  if (level <= logging::kLogOff) return false;
  const auto wanted = static_cast<logging::LogLevel>(level);
  return !detail::IsLevelSurelyOff(wanted) && LogRecord::CheckLevel(wanted);
}

void WriteConfigLine(int level, const std::wstring& text) {
  if (level == config_log::kError) {
    ErrorMsg(text);
  } else if (level == config_log::kWarning) {
    WarningMsg(text);
  } else if (level > logging::kLogOff) {
    LogRecord record = LogRecord::Create(static_cast<logging::LogLevel>(level), StringView(text));
    if (!record.IsEmpty()) Submit(std::move(record));
  }
}

const bool installed = [] {
  // Lambdas rather than plain function pointers: the hook's std::function
  // then holds types of this library's own.
  config_log::SetSink([](int level) { return ConfigLineWanted(level); },
                      [](int level, const std::wstring& text) { WriteConfigLine(level, text); });
  return true;
}();

}  // namespace
}  // namespace log
}  // namespace vuri
