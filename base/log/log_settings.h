#pragma once

// The settings that logging reads from the configuration, behind a small
// interface so that the configuration subsystem can provide them (and tell
// logging when they change) and tests can set them without a configuration
// file. The default source answers every key with its default value and
// takes the application data folder from the environment.

#include <memory>
#include <string>

#include "base/export.h"

namespace vuri {
namespace log {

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
  // The application data folder: VURI_DATADIR when set and not empty, else
  // the folder of the base library file.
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

// The folder of the base library file (empty when it cannot be found).
VURI_EXPORT std::wstring LibraryFolder();

}  // namespace log
}  // namespace vuri
