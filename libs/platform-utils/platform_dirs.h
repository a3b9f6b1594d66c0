// The client's per-user folders and opening a folder in the file manager.
// IPlatformDirs locates the user's own folders (PlatformDirsApple asks the
// desktop shell layer); the data folder ".Farhand" and the received-files
// folder "FHdownloads" are named inside them. Nothing here creates, checks
// or removes a folder.
#pragma once

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>

namespace vuri {
namespace farhand {

class IPlatformDirs {
 public:
  // A new locator for this platform, owned by the caller.
  static std::unique_ptr<IPlatformDirs> Create();

  virtual ~IPlatformDirs() = default;
  // The user's download folder; false and `out` untouched when none.
  virtual bool GetUserDownloadsFolder(std::wstring& out) = 0;
  // $HOME followed by "/"; false and `out` untouched when HOME is not set.
  virtual bool GetUserHomeFolder(std::wstring& out) = 0;
};

class PlatformDirsApple : public IPlatformDirs {
 public:
  bool GetUserDownloadsFolder(std::wstring& out) override;
  bool GetUserHomeFolder(std::wstring& out) override;
};

// The home folder's ".Farhand"; the relative ".Farhand" without a home.
boost::filesystem::path GetAppDataFolder(const std::unique_ptr<IPlatformDirs>& dirs);
// The download folder's "FHdownloads"; the relative "FHdownloads" without one.
boost::filesystem::path GetDefaultDownloadsFolder(const std::unique_ptr<IPlatformDirs>& dirs);
// Asks the desktop's file manager to show `folder` and returns when the
// opener has ended. The path reaches the opener as one argument, unchanged;
// no shell is involved. Failures are silent.
void OpenInFileManager(const boost::filesystem::path& folder);

}  // namespace farhand
}  // namespace vuri
