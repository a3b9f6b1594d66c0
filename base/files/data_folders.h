#pragma once

// Where the library keeps its data and temporary files, and where it was
// loaded from. Nothing here creates anything on disk. All functions may be
// called from any thread.

#include <string>

#include <boost/filesystem/path.hpp>

#include "base/export.h"

namespace vuri {
namespace filesystem {

// The data folder, from the first source that gives a non-empty text: the
// setting "Ядро.Сервер приложений.КаталогДанных" with $NAME and ${NAME}
// expanded (no command is ever run), VURI_DATADIR byte for byte, the setting
// "КаталогЗапуска", the folder of the loaded library. Returned as found.
VURI_EXPORT boost::filesystem::path ApplicationDataPath();
// ApplicationDataPath() / "persistent".
VURI_EXPORT boost::filesystem::path ApplicationPersistentDataPath();
// TMPDIR when it names an existing folder (logged and ignored otherwise),
// else "/tmp/"; computed on the first call, valid until exit.
VURI_EXPORT const std::wstring& TemporaryPath();
// Folder of the loaded base library, or empty.
VURI_EXPORT std::wstring ExtractCurrentDirectory();

namespace detail {

// Reads a text setting; empty when unset. The built-in reader asks the
// process's configuration store.
using SettingReader = std::wstring (*)(const std::wstring& key);
// Replaces the setting reader (null restores the built-in one). Call before
// other threads use the functions above.
VURI_EXPORT void SetSettingReader(SettingReader reader);
VURI_EXPORT std::wstring ReadSetting(const std::wstring& key);

// What TemporaryPath computes, without keeping it.
VURI_EXPORT std::wstring ComputeTemporaryPath();

}  // namespace detail
}  // namespace filesystem
}  // namespace vuri
