#include "libs/platform-utils/log.h"

#include <cstdio>
#include <utility>

#include "base/codecs/encoding.h"

namespace platform_utils {

namespace {

LogSink& Sink() {
  static LogSink* sink = new LogSink;
  return *sink;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kDebug: return "DEBUG  ";
    case LogLevel::kTrace: return "TRACE  ";
    case LogLevel::kInfo: return "INFO   ";
    case LogLevel::kWarning: return "WARNING";
    case LogLevel::kError: return "ERROR  ";
  }
  return "ERROR  ";
}

}  // namespace

void WriteLog(LogLevel level, const std::wstring& message, const char* signature) noexcept {
  try {
    const LogSink& sink = Sink();
    if (sink) {
      sink(level, message, signature ? signature : "");
      return;
    }
    std::string line = std::string(LevelName(level)) + " <" + (signature ? signature : "") + "> " +
                       vuri::EncodeString(message, vuri::Encoding::UTF8);
    std::fprintf(stderr, "%s\n", line.c_str());
  } catch (...) {
  }
}

void WriteLog(LogLevel level, const std::string& utf8_message, const char* signature) noexcept {
  try {
    WriteLog(level, vuri::DecodeString(utf8_message, vuri::Encoding::UTF8), signature);
  } catch (...) {
  }
}

void SetLogSinkForTesting(LogSink sink) { Sink() = std::move(sink); }

}  // namespace platform_utils
