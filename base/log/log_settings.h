#pragma once

// The settings that logging reads from the configuration, behind a small
// interface so that tests can set them without touching the process-wide
// configuration. The default source answers from copies of the logging keys
// of the configuration store (base/config), which a silent subscription keeps
// current: a key that is not set, or whose text is not a value of the key's
// type, answers its default. A change of the level key is applied to the
// configured level at once. The application data folder is the library's
// data folder (base/files).

#include <memory>
#include <string>

#include "base/export.h"

namespace vuri {
namespace log {

// The configuration key of the logging level.
constexpr const wchar_t* kLevelKey = L"Ядро.Логирование.Уровень";

// One source of the logging settings. Every read returns the current value;
// implementations are called from any thread and must be thread-safe.
class VURI_EXPORT LogSettings {
 public:
  virtual ~LogSettings();
  // "Ядро.Логирование.Уровень"; default "стандартный".
  virtual std::wstring LevelText() const;
  // "Ядро.Логирование.АсинхроннаяЗаписьФайловыхЛогов"; default false.
  virtual bool AsyncFileLogs() const;
  // "Ядро.Логирование.РазмерБуфераФайловыхЛогов" in KiB; default 5120.
  virtual long long FileLogBufferSize() const;
  // "Ядро.Логирование.ХранениеФайловыхЛогов" in days; default 5.
  virtual int FileLogKeepDays() const;
  // "Ядро.Логирование.ЧастейФайловыхЛоговВДень"; default 20.
  virtual int FileLogPartsPerDay() const;
  // "Ядро.Сервер приложений.ИспользоватьUTF8ПриБинарнойСериализации";
  // default false.
  virtual bool Utf8BinarySerialization() const;
  // The application data folder, by the library's one lookup
  // (vuri::filesystem::ApplicationDataPath).
  virtual std::wstring ApplicationDataFolder() const;
};

// The source in use (the default one unless another was installed).
VURI_EXPORT std::shared_ptr<const LogSettings> CurrentLogSettings();
// Installs |settings| (null: the default source again) and re-reads the
// logging level. Other settings are read where they are used.
VURI_EXPORT void SetLogSettings(std::shared_ptr<const LogSettings> settings);
// Tells logging that the settings of the source in use changed: the logging
// level is read again.
VURI_EXPORT void NotifyLogSettingsChanged();

}  // namespace log
}  // namespace vuri
