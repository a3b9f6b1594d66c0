#include "base/strings/semaphore_sweep.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vuri {
namespace semaphore_sweep {
namespace {

namespace fs = std::filesystem;

class SemaphoreSweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("kovu_sem_test_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    folder_ = (root_ / "sem").string();
    global_ = (root_ / "global.lock").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  void MakeSemaphore(const std::string& name) {
    ASSERT_EQ(mkfifo((folder_ + "/" + name).c_str(), 0600), 0);
    std::ofstream(folder_ + "/" + name + ".lock");
  }

  fs::path root_;
  std::string folder_, global_;
};

TEST_F(SemaphoreSweepTest, FolderIsStickyAndUmaskUnchanged) {
  const mode_t old_mask = umask(022);
  ASSERT_TRUE(EnsureSharedFolder(folder_));
  const mode_t after = umask(old_mask);
  EXPECT_EQ(after, 022u) << "umask was changed";
  struct stat st;
  ASSERT_EQ(lstat(folder_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 01777u);
  // An existing folder is fine.
  EXPECT_TRUE(EnsureSharedFolder(folder_));
}

TEST_F(SemaphoreSweepTest, RefusesASymbolicLinkInPlaceOfTheFolder) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "victim.lock");
  fs::create_directory_symlink(elsewhere, folder_);
  EXPECT_FALSE(EnsureSharedFolder(folder_));
  EXPECT_EQ(RemoveStaleSemaphores(folder_, global_), 0);
  EXPECT_TRUE(fs::exists(elsewhere / "victim.lock"));
}

TEST_F(SemaphoreSweepTest, RemovesStaleSemaphoresAndKeepsHeldOnes) {
  ASSERT_TRUE(EnsureSharedFolder(folder_));
  MakeSemaphore("stale");
  MakeSemaphore("held");
  // A live holder: flock locks belong to the open file description, so this
  // descriptor holds the semaphore against the sweep's own open.
  const int holder = open((folder_ + "/held.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  // A link planted in the folder is not followed.
  std::ofstream(root_ / "target.lock");
  fs::create_symlink(root_ / "target.lock", folder_ + "/planted.lock");

  EXPECT_EQ(RemoveStaleSemaphores(folder_, global_), 1);
  EXPECT_FALSE(fs::exists(folder_ + "/stale"));
  EXPECT_FALSE(fs::exists(folder_ + "/stale.lock"));
  EXPECT_TRUE(fs::exists(folder_ + "/held"));
  EXPECT_TRUE(fs::exists(folder_ + "/held.lock"));
  EXPECT_TRUE(fs::exists(root_ / "target.lock"));
  EXPECT_TRUE(fs::is_symlink(folder_ + "/planted.lock"));
  close(holder);

  // Once its holder has gone, the semaphore is stale too.
  EXPECT_EQ(RemoveStaleSemaphores(folder_, global_), 1);
  EXPECT_FALSE(fs::exists(folder_ + "/held.lock"));
}

}  // namespace
}  // namespace semaphore_sweep
}  // namespace vuri
