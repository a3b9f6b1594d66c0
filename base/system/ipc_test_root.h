#pragma once

// Test support. Free interprocess objects (abandoned lock files, dead
// semaphores and segments) may be removed at any moment by the load-time
// sweep of any other process. Tests that look at such objects derive their
// fixture from PrivateIpcRootTest: every shared folder then lives under a
// fresh private root that no other process sweeps, removed after the test.

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "base/system/ipc_names.h"

namespace vuri {

class PrivateIpcRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kovu_ipc_root_XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    root_ = pattern;
    ipc::SetRootForTesting(root_);
  }
  void TearDown() override {
    ipc::SetRootForTesting("/tmp");
    if (!root_.empty()) RemoveTree(root_);
  }

  static void RemoveTree(const std::string& path) {
    if (DIR* dir = ::opendir(path.c_str())) {
      while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = path + "/" + name;
        struct stat st;
        if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
          RemoveTree(child);
        } else {
          ::unlink(child.c_str());
        }
      }
      ::closedir(dir);
    }
    ::rmdir(path.c_str());
  }

  std::string root_;
};

}  // namespace vuri
