#pragma once

// vuri::UserConfig: the per-user settings file "user-config.ini", opened
// with its inter-process lock. The named mutex (named after the file's path)
// is held for the life of the object, so one process at a time works with
// the file; the parser reads it at construction and writes UTF-8.

#include <string>

#include "base/config/ini_parser.h"
#include "base/export.h"
#include "base/system/named_mutex.h"

namespace vuri {

class VURI_EXPORT UserConfig {
 public:
  // "user-config.ini" directly in the application data folder (absolute).
  UserConfig();
  // The file at `path`. Waits for the file's lock as long as another holder
  // keeps it; failures of the lock or the parser propagate.
  explicit UserConfig(std::wstring path);

  std::wstring path;
  NamedMutex mutex;
  IniParser ini;
};

}  // namespace vuri
