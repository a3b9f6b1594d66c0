#include "base/log/log_settings.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "base/codecs/encoding.h"
#include "base/codecs/utf8_basic.h"

namespace vuri {
namespace logging {
// Defined with the configured level.
void ReloadConfiguredLevel() noexcept;
}  // namespace logging

namespace log {
namespace {

std::mutex& SettingsMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::shared_ptr<const LogSettings>& SettingsSlot() {
  static auto* slot = new std::shared_ptr<const LogSettings>(std::make_shared<LogSettings>());
  return *slot;
}

}  // namespace

LogSettings::~LogSettings() = default;

std::wstring LogSettings::LevelText() const { return L"стандартный"; }
bool LogSettings::AsyncFileLogs() const { return false; }
long long LogSettings::FileLogBufferSize() const { return 5120; }
int LogSettings::FileLogKeepDays() const { return 5; }
int LogSettings::FileLogPartsPerDay() const { return 20; }
bool LogSettings::Utf8BinarySerialization() const { return false; }

std::wstring LogSettings::ApplicationDataFolder() const {
  const char* env = std::getenv("VURI_DATADIR");
  if (env != nullptr && *env != '\0') {
    std::wstring folder;
    folder += DecodeExceptionMessage(BinaryStringView(env));
    return folder;
  }
  return LibraryFolder();
}

std::wstring LibraryFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr) {
    return std::wstring();
  }
  std::string path(info.dli_fname);
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return std::wstring();
  path.resize(slash == 0 ? 1 : slash);
  std::wstring folder;
  folder += DecodeExceptionMessage(BinaryStringView(path.c_str(), path.size()));
  return folder;
}

std::shared_ptr<const LogSettings> CurrentLogSettings() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return SettingsSlot();
}

void SetLogSettings(std::shared_ptr<const LogSettings> settings) {
  if (!settings) settings = std::make_shared<LogSettings>();
  {
    std::lock_guard<std::mutex> lock(SettingsMutex());
    SettingsSlot().swap(settings);
  }
  NotifyLogSettingsChanged();
}

void NotifyLogSettingsChanged() { logging::ReloadConfiguredLevel(); }

}  // namespace log
}  // namespace vuri
