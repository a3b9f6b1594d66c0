// The desktop shell services the client needs: the user's own folders (home,
// desktop, downloads) and opening a folder in the file manager. Two backends:
// the Linux one (XDG user folders, the opener program started without a
// shell) and an in-memory one for tests. The process-wide instances are set
// before other threads use them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace oslayer {
namespace shell {

// The user's own folders as UTF-8 paths, without a trailing "/".
class UserFolders {
 public:
  virtual ~UserFolders() = default;
  // The home folder; empty when it is not known.
  virtual std::optional<std::string> Home() const = 0;
  virtual std::optional<std::string> Desktop() const = 0;
  virtual std::optional<std::string> Downloads() const = 0;
};

// Shows a folder in the desktop's file manager.
class FolderOpener {
 public:
  virtual ~FolderOpener() = default;
  // Asks for the folder to be shown and returns without waiting for the file
  // manager; reports nothing. Any thread may call it.
  virtual void OpenFolder(const std::string& path) = 0;
};

// The process-wide instances: the Linux backends unless replaced. Set*
// takes ownership and returns the instance it replaces.
UserFolders& DefaultUserFolders();
std::unique_ptr<UserFolders> SetDefaultUserFolders(std::unique_ptr<UserFolders> folders);
FolderOpener& DefaultFolderOpener();
std::unique_ptr<FolderOpener> SetDefaultFolderOpener(std::unique_ptr<FolderOpener> opener);

}  // namespace shell
}  // namespace oslayer
