#include "libs/platform-utils/env_settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <boost/filesystem.hpp>

#include "libs/os-layer/shell/shell.h"
#include "libs/platform-utils/log.h"
#include "libs/platform-utils/string_operation.h"

namespace vuri {
namespace farhand {

namespace {
// Loopback: no built-in default reaches outside this computer.
const std::string kDefaultServerHost = "127.0.0.1";
}  // namespace

std::string GetDefaultServerHost() { return kDefaultServerHost; }

}  // namespace farhand
}  // namespace vuri

namespace platform_utils {

std::optional<std::string> CpuModelName(const std::string& cpuinfo) {
  std::istringstream lines(cpuinfo);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, 10, "model name") != 0) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::size_t start = line.find_first_not_of(" \t", colon + 1);
    std::string value = start == std::string::npos ? std::string() : line.substr(start);
    if (value.empty() || value.size() > 255) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace platform_utils

AppleEnvSettings::AppleEnvSettings(LoggerUnit* parent, const char* name) : LoggerUnit(parent, name) {}

bool AppleEnvSettings::GetDesktopPath(std::wstring& out) {
  const std::optional<std::string> desktop = oslayer::shell::DefaultUserFolders().Desktop();
  if (!desktop || desktop->empty()) return false;
  PU_LOG(kDebug, "desktop path: " + *desktop);
  StringOperation operation(this, "StringOperation");
  if (!operation.ConvertStringToWString(*desktop, out)) {
    PU_LOG(kError, L"Ошибка конвертирования GetDesktopPath convertCharPtrToWString().");
    return false;
  }
  return true;
}

bool AppleEnvSettings::GetHomePath(std::wstring& out) {
  const char* home = std::getenv("HOME");
  if (home == nullptr) return false;
  std::wstring path;
  for (const char* c = home; *c; ++c) path.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
  out = path + L"/";
  return true;
}

std::string AppleEnvSettings::GetServerHost() { return vuri::farhand::GetDefaultServerHost(); }

bool AppleEnvSettings::GetDrives(DriveList& drives) {
  drives.emplace_back(L"Root", L"/");
  return true;
}

bool AppleEnvSettings::GetCurrentExePath(std::wstring& out) const {
  try {
    out = boost::filesystem::current_path().wstring();
    out += L"/";
    return true;
  } catch (...) {
    PU_LOG(kWarning, L"GetCurrentExePath(): exception caught.");
    out.clear();
    return false;
  }
}

std::wstring AppleEnvSettings::GetProcessorBrand() {
  std::string brand = "Unknown processor info";
  std::ifstream in("/proc/cpuinfo");
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (auto model = platform_utils::CpuModelName(text.str())) brand = *model;
  }
  StringOperation operation("StringOperation");
  return operation.ConvertStringToWString(brand);
}
