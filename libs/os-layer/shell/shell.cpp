#include "libs/os-layer/shell/shell.h"

#include <utility>

#include "libs/os-layer/shell/shell_linux.h"

namespace oslayer {
namespace shell {

namespace {

std::unique_ptr<UserFolders>& FoldersSlot() {
  static std::unique_ptr<UserFolders>* slot = new std::unique_ptr<UserFolders>(new UserFoldersLinux);
  return *slot;
}

std::unique_ptr<FolderOpener>& OpenerSlot() {
  static std::unique_ptr<FolderOpener>* slot = new std::unique_ptr<FolderOpener>(new FolderOpenerLinux);
  return *slot;
}

}  // namespace

UserFolders& DefaultUserFolders() { return *FoldersSlot(); }

std::unique_ptr<UserFolders> SetDefaultUserFolders(std::unique_ptr<UserFolders> folders) {
  if (!folders) folders.reset(new UserFoldersLinux);
  std::swap(FoldersSlot(), folders);
  return folders;
}

FolderOpener& DefaultFolderOpener() { return *OpenerSlot(); }

std::unique_ptr<FolderOpener> SetDefaultFolderOpener(std::unique_ptr<FolderOpener> opener) {
  if (!opener) opener.reset(new FolderOpenerLinux);
  std::swap(OpenerSlot(), opener);
  return opener;
}

}  // namespace shell
}  // namespace oslayer
