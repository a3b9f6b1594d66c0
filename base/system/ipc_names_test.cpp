#include "base/system/ipc_names.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "base/codecs/codec_exceptions.h"

namespace vuri {
namespace {

std::string UniqueTmpPath(const char* stem) {
  static int counter = 0;
  return std::string("/tmp/") + stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

TEST(IpcNames, DerivedNames) {
  struct Case {
    const char* what;
    std::string actual;
    std::string expected;
  };
  const Case cases[] = {
      {"mutex a/b", ipc::MutexLockFilePath(L"a/b"), "/tmp/.vuri_mtx/mt_a_b"},
      {"mutex a_b", ipc::MutexLockFilePath(L"a_b"), "/tmp/.vuri_mtx/mt_a_b"},
      {"mutex utf8", ipc::MutexLockFilePath(L"\u044f"), "/tmp/.vuri_mtx/mt_\xd1\x8f"},
      {"semaphore fifo", ipc::SemaphoreFifoPath(L"s1"), "/tmp/.vuri_sem/s1"},
      {"pipe fifo", ipc::PipeFifoPath(L"p/1"), "/tmp/.vuri_pipe/p/1"},
      // "/vuri_" + 21 characters: 27 bytes, kept whole.
      {"semaphore 27 bytes", MakeSemaphoreName(L"abcdefghijklmnopqrstu"), "/vuri_abcdefghijklmnopqrstu"},
      {"semaphore slash", MakeSemaphoreName(L"a/b"), "/vuri_a_b"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.actual) << c.what;
}

TEST(IpcNames, LongSemaphoreNameIsCutAndHashed) {
  const std::string name = MakeSemaphoreName(L"abcdefghijklmnopqrstuv");  // 28 bytes in "/vuri_" form
  ASSERT_EQ(28u, name.size()) << name;
  EXPECT_EQ("/vuri_abcde-", name.substr(0, 12)) << name;
  EXPECT_EQ(std::string::npos, name.find_first_not_of("0123456789abcdef", 12)) << name;
  // The hash part depends on the whole name.
  EXPECT_NE(name, MakeSemaphoreName(L"abcdefghijklmnopqrstuw"));
  // A multi-byte character may be split by the cut; the result keeps 28 bytes.
  EXPECT_EQ(28u, MakeSemaphoreName(L"\u044f\u044f\u044f\u044f\u044f\u044f\u044f\u044f\u044f\u044f\u044f").size());
}

TEST(IpcNames, UnencodableNameThrows) {
  const std::wstring bad(1, static_cast<wchar_t>(0xD800));
  EXPECT_THROW(MakeSemaphoreName(bad), EncodeException);
  EXPECT_THROW(ipc::MutexLockFilePath(bad), EncodeException);
}

TEST(IpcNames, EscapeSegmentName) {
  EXPECT_EQ(L"vuri_shm_x_dot_y_z__w", EscapeSegmentName(L"x.y/z\\w"));
  EXPECT_EQ(L"vuri_shm_", EscapeSegmentName(L""));
}

// A fixture keeping the process's file-creation mask at 022 and checking it
// is the same afterwards: nothing here may leave the mask at 0.
class SharedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = ::umask(022); }
  void TearDown() override {
    const mode_t now = ::umask(saved_);
    EXPECT_EQ(022u, now) << "the file-creation mask was changed";
  }

 private:
  mode_t saved_ = 0;
};

TEST_F(SharedFolderTest, FolderIsStickyAndWorldWritable) {
  const std::string folder = UniqueTmpPath(".vuri_test_folder");
  ASSERT_TRUE(ipc::EnsureSharedFolder(folder.c_str()));
  struct stat st;
  ASSERT_EQ(0, ::lstat(folder.c_str(), &st));
  EXPECT_EQ(01777u, st.st_mode & 07777);
  // An existing folder is fine and keeps its mode.
  EXPECT_TRUE(ipc::EnsureSharedFolder(folder.c_str()));

  // Files are created with the exact mode despite the mask.
  const std::string file = folder + "/f";
  const int fd = ipc::OpenSharedFile(file, O_RDWR | O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ::fstat(fd, &st));
  EXPECT_EQ(0666u, st.st_mode & 07777);
  ::close(fd);

  // A symbolic link planted in the folder is not followed.
  const std::string link = folder + "/link";
  ASSERT_EQ(0, ::symlink(file.c_str(), link.c_str()));
  errno = 0;
  EXPECT_EQ(-1, ipc::OpenSharedFile(link, O_RDWR | O_CREAT, 0666));
  EXPECT_EQ(ELOOP, errno);

  ::unlink(link.c_str());
  ::unlink(file.c_str());
  ::rmdir(folder.c_str());
}

TEST_F(SharedFolderTest, SymlinkInPlaceOfFolderIsRefused) {
  const std::string link = UniqueTmpPath(".vuri_test_link");
  ASSERT_EQ(0, ::symlink("/", link.c_str()));
  EXPECT_FALSE(ipc::EnsureSharedFolder(link.c_str()));
  ::unlink(link.c_str());
}

}  // namespace
}  // namespace vuri
