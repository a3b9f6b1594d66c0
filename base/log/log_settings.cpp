#include "base/log/log_settings.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "base/codecs/encoding.h"
#include "base/codecs/utf8_basic.h"
#include "base/config/config.h"
#include "base/config/configure_reloader.h"
#include "base/files/data_folders.h"
#include "base/files/path.h"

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

// The parameter's text, or the default when it is not set.
std::wstring ConfigText(const wchar_t* key, const wchar_t* fallback) {
  return Config::Instance().Get<std::wstring>(std::wstring(key), std::wstring(fallback));
}

// A decimal integer (optional sign, surrounding blanks allowed), or the
// default for any other text. Parsed here without the library's converters,
// which report bad text through the log that asks for the value.
long long ConfigInteger(const wchar_t* key, long long fallback) {
  const std::wstring text = ConfigText(key, L"");
  const StringView view = StringView(text).trimmed();
  if (view.empty()) return fallback;
  std::size_t i = 0;
  bool negative = false;
  if (view[0] == L'-' || view[0] == L'+') {
    negative = view[0] == L'-';
    i = 1;
  }
  if (i == view.size()) return fallback;
  unsigned long long value = 0;
  for (; i < view.size(); ++i) {
    const wchar_t c = view[i];
    if (c < L'0' || c > L'9') return fallback;
    if (value > (9223372036854775807ULL - static_cast<unsigned>(c - L'0')) / 10) return fallback;
    value = value * 10 + static_cast<unsigned>(c - L'0');
  }
  return negative ? -static_cast<long long>(value) : static_cast<long long>(value);
}

// "true"/"1"/"да" and "false"/"0"/"нет" in any case; the default otherwise.
bool ConfigBool(const wchar_t* key, bool fallback) {
  const std::wstring text = ConfigText(key, L"");
  const StringView view = StringView(text).trimmed();
  for (const wchar_t* yes : {L"true", L"1", L"да"}) {
    if (view.icompare_to(StringView(yes)) == 0) return true;
  }
  for (const wchar_t* no : {L"false", L"0", L"нет"}) {
    if (view.icompare_to(StringView(no)) == 0) return false;
  }
  return fallback;
}

int ConfigInt(const wchar_t* key, int fallback) {
  const long long value = ConfigInteger(key, fallback);
  return value < INT32_MIN || value > INT32_MAX ? fallback : static_cast<int>(value);
}

constexpr const wchar_t* kAsyncKey = L"Ядро.Логирование.АсинхроннаяЗаписьФайловыхЛогов";
constexpr const wchar_t* kBufferKey = L"Ядро.Логирование.РазмерБуфераФайловыхЛогов";
constexpr const wchar_t* kKeepDaysKey = L"Ядро.Логирование.ХранениеФайловыхЛогов";
constexpr const wchar_t* kPartsKey = L"Ядро.Логирование.ЧастейФайловыхЛоговВДень";
constexpr const wchar_t* kUtf8Key = L"Ядро.Сервер приложений.ИспользоватьUTF8ПриБинарнойСериализации";

// The configured values of the logging keys, kept current by a subscription
// to their changes. Logging reads them while it holds its own locks (a log
// file's mutex), and the configuration store may log while it holds its
// locks, so logging never reads the store itself on its paths: it reads
// these copies. Silent, so that the subscription writes nothing about
// itself. Lives to the end of the process, like the store.
class ConfiguredValues final : public ConfigureReloader {
 public:
  ConfiguredValues() {
    SetSilent(true);
    keys_ = {kLevelKey, kAsyncKey, kBufferKey, kKeepDaysKey, kPartsKey, kUtf8Key};
    Refresh();
  }

  void Reload(const std::set<std::wstring>& changed) override {
    Refresh();
    if (changed.empty() || changed.count(kLevelKey) != 0) logging::ReloadConfiguredLevel();
  }

  std::wstring Level() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return level_;
  }

  std::atomic<bool> async{false};
  std::atomic<long long> buffer{5120};
  std::atomic<int> keepDays{5};
  std::atomic<int> parts{20};
  std::atomic<bool> utf8{false};

 private:
  void Refresh() {
    std::wstring level = ConfigText(kLevelKey, L"стандартный");
    {
      std::lock_guard<std::mutex> lock(mutex_);
      level_.swap(level);
    }
    async = ConfigBool(kAsyncKey, false);
    buffer = ConfigInteger(kBufferKey, 5120);
    keepDays = ConfigInt(kKeepDaysKey, 5);
    parts = ConfigInt(kPartsKey, 20);
    utf8 = ConfigBool(kUtf8Key, false);
  }

  mutable std::mutex mutex_;
  std::wstring level_ = L"стандартный";
};

const ConfiguredValues& Values() {
  static const ConfiguredValues* values = [] {
    auto* made = new ConfiguredValues();
    try {
      made->Subscribe();
    } catch (...) {
      // Without the subscription the values stay as first read.
    }
    return made;
  }();
  return *values;
}

}  // namespace

LogSettings::~LogSettings() = default;

std::wstring LogSettings::LevelText() const { return Values().Level(); }
bool LogSettings::AsyncFileLogs() const { return Values().async.load(); }
long long LogSettings::FileLogBufferSize() const { return Values().buffer.load(); }
int LogSettings::FileLogKeepDays() const { return Values().keepDays.load(); }
int LogSettings::FileLogPartsPerDay() const { return Values().parts.load(); }
bool LogSettings::Utf8BinarySerialization() const { return Values().utf8.load(); }

std::wstring LogSettings::ApplicationDataFolder() const {
  return filesystem::PathStr(filesystem::ApplicationDataPath());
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
