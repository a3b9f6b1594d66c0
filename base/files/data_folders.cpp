#include "base/files/data_folders.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/codecs/encoding.h"
#include "base/codecs/env_vars.h"
#include "base/codecs/throw_helpers.h"
#include "base/config/config.h"
#include "base/files/file_status.h"
#include "base/files/path.h"

namespace vuri {
namespace filesystem {

namespace fs = boost::filesystem;

namespace {

// The process's configuration answers the data-folder keys.
std::wstring ConfigSetting(const std::wstring& key) {
  try {
    return Config::Instance().Get(key);
  } catch (...) {
    return std::wstring();
  }
}

std::atomic<detail::SettingReader> setting_reader{&ConfigSetting};

std::wstring EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::wstring();
  std::wstring text;
  StlContainerAllocator<std::wstring> out(text);
  DecodeString(out, value, std::strlen(value), Encoding::UTF8, ExceptionThrowPolicy{});
  return text;
}

}  // namespace

namespace detail {

void SetSettingReader(SettingReader reader) { setting_reader.store(reader ? reader : &ConfigSetting); }

std::wstring ReadSetting(const std::wstring& key) { return setting_reader.load()(key); }

std::wstring ComputeTemporaryPath() {
  std::wstring value = EnvironmentText("TMPDIR");
  if (!value.empty() && !FileExist(fs::path(value))) {
    vuri::detail::LogErrorBeforeThrow(L"Указанный в переменной окружения TMPDIR путь \"" + value +
                                      L"\" не существует.\nБудет использован путь по умолчанию");
    value.clear();
  }
  if (value.empty()) value = L"/tmp/";
  return value;
}

}  // namespace detail

fs::path ApplicationDataPath() {
  const std::wstring setting = detail::ReadSetting(L"Ядро.Сервер приложений.КаталогДанных");
  if (!setting.empty()) {
    const std::wstring expanded = ExpandEnvVars(setting);
    if (!expanded.empty()) return fs::path(expanded);
  }
  const char* data_dir = std::getenv("VURI_DATADIR");
  if (data_dir && *data_dir) return fs::path(std::string(data_dir));
  const std::wstring start = detail::ReadSetting(L"КаталогЗапуска");
  if (!start.empty()) return fs::path(start);
  return fs::path(ExtractCurrentDirectory());
}

fs::path ApplicationPersistentDataPath() { return ApplicationDataPath() / "persistent"; }

const std::wstring& TemporaryPath() {
  static const std::wstring path = detail::ComputeTemporaryPath();
  return path;
}

std::wstring ExtractCurrentDirectory() {
  try {
    Dl_info info;
    if (!::dladdr(reinterpret_cast<void*>(&ExtractCurrentDirectory), &info) || !info.dli_fname) {
      return std::wstring();
    }
    return ExtractFileDir(fs::path(std::string(info.dli_fname)));
  } catch (...) {
    return std::wstring();
  }
}

}  // namespace filesystem
}  // namespace vuri
