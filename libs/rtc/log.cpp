#include "libs/rtc/log.h"

#include <memory>
#include <mutex>

namespace rtc {
namespace {

struct Logger {
  std::mutex mutex;
  LogLevel level = LogLevel::None;
  std::shared_ptr<LogCallback> callback;
};

Logger& GetLogger() {
  static Logger* logger = new Logger;
  return *logger;
}

}  // namespace

void InitLogger(LogLevel level, LogCallback callback) {
  Logger& logger = GetLogger();
  std::lock_guard<std::mutex> lock(logger.mutex);
  logger.level = level;
  logger.callback = callback ? std::make_shared<LogCallback>(std::move(callback)) : nullptr;
}

namespace detail {

bool LogEnabled(LogLevel level) {
  Logger& logger = GetLogger();
  std::lock_guard<std::mutex> lock(logger.mutex);
  return logger.callback && level != LogLevel::None && level <= logger.level;
}

void Log(LogLevel level, const std::string& message) {
  std::shared_ptr<LogCallback> callback;
  {
    Logger& logger = GetLogger();
    std::lock_guard<std::mutex> lock(logger.mutex);
    if (!logger.callback || level == LogLevel::None || level > logger.level) return;
    callback = logger.callback;
  }
  (*callback)(level, message);
}

}  // namespace detail
}  // namespace rtc
