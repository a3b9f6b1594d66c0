#include "libs/platform-utils/log.h"

#include "base/codecs/encoding.h"

namespace platform_utils {

void WriteLog(LogLevel level, const std::wstring& message, const char* signature) noexcept {
  try {
    vuri::devices::generic::logging::Log(level, message, vuri::devices::generic::logging::MethodName(signature));
  } catch (...) {
  }
}

void WriteLog(LogLevel level, const std::string& utf8_message, const char* signature) noexcept {
  try {
    WriteLog(level, vuri::DecodeString(utf8_message, vuri::Encoding::UTF8), signature);
  } catch (...) {
  }
}

}  // namespace platform_utils
