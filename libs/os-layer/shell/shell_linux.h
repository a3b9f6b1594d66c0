// The Linux backends of the shell services.
#pragma once

#include <string>

#include "libs/os-layer/shell/shell.h"

namespace oslayer {
namespace shell {

// Folders from the environment at the time of each call: HOME, then the
// XDG_DESKTOP_DIR and XDG_DOWNLOAD_DIR entries of user-dirs.dirs in
// $XDG_CONFIG_HOME (else $HOME/.config); without an entry, $HOME/Desktop and
// $HOME/Downloads.
class UserFoldersLinux : public UserFolders {
 public:
  std::optional<std::string> Home() const override;
  std::optional<std::string> Desktop() const override;
  std::optional<std::string> Downloads() const override;
};

// Value of one "XDG_<name>_DIR" entry of a user-dirs.dirs text, with "$HOME"
// at its start replaced by `home`; empty when the entry is missing or not in
// one of the two allowed forms ("$HOME/..." or "/...").
std::optional<std::string> FindUserDirEntry(const std::string& file_text, const std::string& name,
                                            const std::string& home);

// Starts `program` (looked up in PATH) with the folder as its one argument,
// without a shell, and waits for it to end.
class FolderOpenerLinux : public FolderOpener {
 public:
  explicit FolderOpenerLinux(std::string program = "xdg-open");
  void OpenFolder(const std::string& path) override;

 private:
  std::string program_;
};

}  // namespace shell
}  // namespace oslayer
