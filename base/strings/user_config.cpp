#include "base/strings/user_config.h"

#include <utility>

#include "base/files/data_folders.h"
#include "base/files/path.h"

namespace vuri {

UserConfig::UserConfig()
    : UserConfig(filesystem::AbsolutePath(filesystem::ApplicationDataPath() / "user-config.ini")) {}

UserConfig::UserConfig(std::wstring file) : path(std::move(file)), mutex(path), ini(path, Encoding::UTF8, false) {}

}  // namespace vuri
