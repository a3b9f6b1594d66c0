// The in-memory backends of the shell services, for tests: folders as set,
// and an opener that records what it was asked to open.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "libs/os-layer/shell/shell.h"

namespace oslayer {
namespace shell {

class UserFoldersMemory : public UserFolders {
 public:
  std::optional<std::string> home;
  std::optional<std::string> desktop;
  std::optional<std::string> downloads;

  std::optional<std::string> Home() const override { return home; }
  std::optional<std::string> Desktop() const override { return desktop; }
  std::optional<std::string> Downloads() const override { return downloads; }
};

class FolderOpenerMemory : public FolderOpener {
 public:
  void OpenFolder(const std::string& path) override {
    std::lock_guard<std::mutex> guard(mutex_);
    opened_.push_back(path);
  }
  std::vector<std::string> Opened() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return opened_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

}  // namespace shell
}  // namespace oslayer
