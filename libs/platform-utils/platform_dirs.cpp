#include "libs/platform-utils/platform_dirs.h"

#include "base/codecs/encoding.h"
#include "base/files/path.h"
#include "libs/os-layer/shell/shell.h"

namespace vuri {
namespace farhand {

namespace {

boost::filesystem::path FolderInside(const std::wstring& parent, const char* name) {
  boost::filesystem::path path(parent);
  path /= name;
  return path;
}

}  // namespace

std::unique_ptr<IPlatformDirs> IPlatformDirs::Create() { return std::make_unique<PlatformDirsApple>(); }

bool PlatformDirsApple::GetUserDownloadsFolder(std::wstring& out) {
  const std::optional<std::string> folder = oslayer::shell::DefaultUserFolders().Downloads();
  if (!folder || folder->empty()) return false;
  out = filesystem::PathStr(boost::filesystem::path(*folder));
  return true;
}

bool PlatformDirsApple::GetUserHomeFolder(std::wstring& out) {
  const std::optional<std::string> home = oslayer::shell::DefaultUserFolders().Home();
  if (!home) return false;
  out = filesystem::PathStr(boost::filesystem::path(*home)) + L"/";
  return true;
}

boost::filesystem::path GetAppDataFolder(const std::unique_ptr<IPlatformDirs>& dirs) {
  std::wstring home;
  dirs->GetUserHomeFolder(home);
  return FolderInside(home, ".Farhand");
}

boost::filesystem::path GetDefaultDownloadsFolder(const std::unique_ptr<IPlatformDirs>& dirs) {
  std::wstring downloads;
  dirs->GetUserDownloadsFolder(downloads);
  return FolderInside(downloads, "FHdownloads");
}

void OpenInFileManager(const boost::filesystem::path& folder) {
  oslayer::shell::DefaultFolderOpener().OpenFolder(folder.string());
}

}  // namespace farhand
}  // namespace vuri
