#include "libs/devices-generic/log.h"

#include <iostream>

#include "base/codecs/encoded_text_output.h"
#include "base/codecs/encoding.h"
#include "base/log/error_log.h"
#include "base/log/log_record.h"
#include "base/log/logger.h"
#include "base/strings/format.h"
#include "libs/devices-generic/base_enum.h"

namespace vuri {
namespace devices {
namespace generic {
namespace logging {
namespace {

using LevelTable = lib::BaseEnum<GenericLogLevel, GenericLogLevelAssistant>;

constexpr GenericLogLevelAssistant::Row kLevelRows[] = {
    {GenericLogLevel::DEBUG, L"GenericLogLevel::DEBUG", L"DEBUG  "},
    {GenericLogLevel::TRACE, L"GenericLogLevel::TRACE", L"TRACE  "},
    {GenericLogLevel::INFO, L"GenericLogLevel::INFO", L"INFO   "},
    {GenericLogLevel::WARNING, L"GenericLogLevel::WARNING", L"WARNING"},
    {GenericLogLevel::ERR, L"GenericLogLevel::ERR", L"ERROR  "},
};

}  // namespace

const GenericLogLevelAssistant::Row* GenericLogLevelAssistant::Rows(std::size_t& count) noexcept {
  count = sizeof(kLevelRows) / sizeof(kLevelRows[0]);
  return kLevelRows;
}

void Log(GenericLogLevel level, const String& message, const std::string& method) noexcept {
  String line;
  try {
    const String decoded = DecodeString(method, Encoding::UTF8);
    const String name = LevelTable::GetDescription(level);
    line = vuri::Format(L"%1% <%2%> %3%", name, decoded, message);
  } catch (...) {
    return;
  }
  // An empty result means the template filler failed: nothing is written.
  if (line.empty()) return;
  Log(level, line);
}

void Log(GenericLogLevel level, const String& message, const MethodName& method) noexcept {
  std::string text;
  try {
    text = method.ToString();
  } catch (...) {
    return;
  }
  Log(level, message, text);
}

void Log(GenericLogLevel level, const String& line) noexcept {
  switch (static_cast<std::uint32_t>(level)) {
    case 0:
    case 1:
    case 2: {
      // All three client levels are records of the library's minimal level;
      // the level word inside the line tells them apart.
      if (!vuri::log::LogRecord::CheckLevel(vuri::logging::kLogMinimal)) return;
      vuri::log::LogRecord record(vuri::logging::kLogMinimal);
      if (record.IsEmpty()) return;
      record.SetTimestamp(vuri::log::LogTimestamp::Now());
      record.Concatenate(line);
      if (record.IsEmpty()) return;
      vuri::log::Submit(std::move(record));
      return;
    }
    case 3:
      vuri::WarningMsg(line);
      return;
    case 4:
      vuri::ErrorMsg(line);
      return;
    default:
      return;
  }
}

String UnsafeCopy(const String& message) { return message; }
String UnsafeCopy(StringView message) { return String(message.data(), message.size()); }
String UnsafeCopy(const wchar_t* message) { return message ? String(message) : String(); }

String SafeCopy(const String& message) noexcept {
  try {
    return UnsafeCopy(message);
  } catch (...) {
    return String();
  }
}

String SafeCopy(StringView message) noexcept {
  try {
    return UnsafeCopy(message);
  } catch (...) {
    return String();
  }
}

String SafeCopy(const wchar_t* message) noexcept {
  try {
    return UnsafeCopy(message);
  } catch (...) {
    return String();
  }
}

void PrintToConsole(const String& text) noexcept {
  try {
    EncFunction(std::cout, text);
    std::cout.flush();
  } catch (...) {
  }
}

}  // namespace logging
}  // namespace generic
}  // namespace devices
}  // namespace vuri
