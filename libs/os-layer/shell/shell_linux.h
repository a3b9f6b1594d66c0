// The Linux backends of the shell services.
#pragma once

#include <sys/types.h>

#include <functional>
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
// without a shell, and returns as soon as it has started: a file manager may
// take seconds or stay in the foreground, and the caller is a thread of the
// session. A detached thread of its own waits for each program and reaps it,
// then calls `on_reaped` (when given) with the program's process id; the
// callback is copied into that thread, so it may outlive the opener.
class FolderOpenerLinux : public FolderOpener {
 public:
  using ReapedCallback = std::function<void(pid_t pid)>;

  explicit FolderOpenerLinux(std::string program = "xdg-open", ReapedCallback on_reaped = nullptr);
  void OpenFolder(const std::string& path) override;

 private:
  std::string program_;
  ReapedCallback on_reaped_;
};

}  // namespace shell
}  // namespace oslayer
