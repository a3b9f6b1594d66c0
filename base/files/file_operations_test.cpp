#include "base/files/file_operations.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/files/file_status.h"
#include "base/files/path.h"
#include "base/files/test_folder.h"

namespace vuri {
namespace filesystem {
namespace {

namespace fs = boost::filesystem;
using testing::ReadAll;
using testing::TestFolder;

TEST(FileOperationsTest, CreateFolders) {
  TestFolder t;
  EXPECT_TRUE(CreateDir(fs::path()));
  EXPECT_TRUE(CreateDir(t / "a//b/c"));
  EXPECT_TRUE(fs::is_directory(t / "a/b/c"));
  EXPECT_TRUE(CreateDirByFileName(t / "x/y/f.txt"));
  EXPECT_TRUE(fs::is_directory(t / "x/y"));
  EXPECT_FALSE(fs::exists(t / "x/y/f.txt"));
  EXPECT_TRUE(CreateDirByFileName("f.txt"));
  const fs::path file = t.Write("plain");
  EXPECT_FALSE(CreateDir(t / "plain/sub"));
  EXPECT_THROW(CreateDirByFileName(t / "plain/sub/f"), fs::filesystem_error);
  (void)file;
}

TEST(FileOperationsTest, DeleteFilesAndFolders) {
  TestFolder t;
  EXPECT_TRUE(DeleteDir(t / "none"));
  EXPECT_TRUE(DeleteDirOrThrow(t / "none"));
  t.Write("tree/a/b.txt");
  EXPECT_TRUE(DeleteDir(t / "tree"));
  EXPECT_FALSE(fs::exists(t / "tree"));

  EXPECT_TRUE(FileDelete(t / "none"));
  const fs::path file = t.Write("f");
  EXPECT_TRUE(FileDelete(file));
  EXPECT_FALSE(fs::exists(file));

  t.Write("full/x");
  boost::system::error_code ec;
  EXPECT_FALSE(FileDelete(t / "full", &ec));
  EXPECT_TRUE(ec);
  EXPECT_TRUE(fs::exists(t / "full/x"));

  const fs::path target = t.Write("target");
  fs::create_symlink(target, t / "link");
  EXPECT_TRUE(FileDelete(t / "link"));
  EXPECT_TRUE(fs::exists(target));
  fs::create_symlink(t / "none", t / "dangling");
  EXPECT_TRUE(FileDelete(t / "dangling"));
  EXPECT_TRUE(fs::is_symlink(t / "dangling"));
}

TEST(FileOperationsTest, ForcedRemovalOfReadOnlyTree) {
  TestFolder t;
  const fs::path file = t.Write("ro/f");
  ::chmod(file.c_str(), 0444);
  EXPECT_TRUE(DeleteDirectoryForce(t / "ro"));
  EXPECT_FALSE(fs::exists(t / "ro"));
  EXPECT_TRUE(DeleteDirectoryForce(t / "ro"));

  if (::geteuid() == 0) GTEST_SKIP() << "root ignores modes";

  const fs::path locked = t.Write("locked/f");
  ::chmod((t / "locked").c_str(), 0555);
  try {
    DeleteDirOrThrow(t / "locked");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage().rfind(L"Ошибка файловой системы: ", 0), 0u) << e.ErrorMessage();
  }
  EXPECT_FALSE(DeleteDir(t / "locked"));
  ::chmod((t / "locked").c_str(), 0777);
  (void)locked;
}

TEST(FileOperationsTest, DeleteByMask) {
  TestFolder t;
  t.Write("a.tmp");
  t.Write("b.TMP");
  t.Write("a.tmp.bak");
  t.Write("sub/c.tmp");
  EXPECT_EQ(FileDeleteByMask(t.path(), L"tmp", false), 2u);
  EXPECT_FALSE(fs::exists(t / "a.tmp"));
  EXPECT_FALSE(fs::exists(t / "b.TMP"));
  EXPECT_TRUE(fs::exists(t / "a.tmp.bak"));
  EXPECT_TRUE(fs::exists(t / "sub/c.tmp"));
  EXPECT_EQ(FileDeleteByMask(t.path(), L"tmp", true), 1u);
  EXPECT_FALSE(fs::exists(t / "sub/c.tmp"));
}

TEST(FileOperationsTest, RenameTakesTheNewNameFirst) {
  TestFolder t;
  t.Write("logs_tmp.zip", "zip");
  EXPECT_TRUE(Rename(t / "logs_1.zip", t / "logs_tmp.zip"));
  EXPECT_EQ(ReadAll(t / "logs_1.zip"), "zip");
  EXPECT_FALSE(fs::exists(t / "logs_tmp.zip"));
  boost::system::error_code ec;
  EXPECT_FALSE(Rename(t / "x", t / "none", ec));
  EXPECT_TRUE(ec);
}

TEST(FileOperationsTest, CopyFile) {
  TestFolder t;
  const fs::path src = t.Write("src", "new");
  const fs::path dst = t.Write("dst", "old");
  EXPECT_FALSE(CopyFileUtil(dst, src, false));
  EXPECT_EQ(ReadAll(dst), "old");
  EXPECT_EQ(ReadAll(src), "new");
  EXPECT_TRUE(CopyFileUtil(dst, src, true));
  EXPECT_EQ(ReadAll(dst), "new");
  EXPECT_TRUE(CopyFileUtil(t / "fresh", src, false));
  EXPECT_EQ(ReadAll(t / "fresh"), "new");
  EXPECT_FALSE(CopyFileUtil(t / "other", t / "none", true));
}

TEST(FileOperationsTest, CopyTree) {
  TestFolder t;
  t.Write("src/a/x.txt", "x");
  t.Write("src/b/c/y.txt", "y");
  EXPECT_TRUE(CopyDirectory(t / "dst", t / "src", false));
  EXPECT_EQ(ReadAll(t / "dst/a/x.txt"), "x");
  EXPECT_EQ(ReadAll(t / "dst/b/c/y.txt"), "y");

  t.Write("src/a/x.txt", "changed");
  EXPECT_TRUE(CopyDirectory(t / "dst", t / "src", false));
  EXPECT_EQ(ReadAll(t / "dst/a/x.txt"), "x");
  EXPECT_TRUE(CopyDirectory(t / "dst", t / "src", true));
  EXPECT_EQ(ReadAll(t / "dst/a/x.txt"), "changed");
  EXPECT_TRUE(CopyDirectory(t / "dst2", t / "none", false));
}

TEST(FileOperationsTest, Symlinks) {
  TestFolder t;
  const fs::path target = t.Write("target", "t");
  t.Write("in-the-way", "w");
  CreateSymlink(target, t / "in-the-way");
  EXPECT_TRUE(fs::is_symlink(t / "in-the-way"));
  EXPECT_EQ(ReadAll(t / "in-the-way"), "t");

  fs::create_directories(t / "folder");
  CreateSymlink(PathStr(t / "folder") + L"/", t / "folder-link");
  EXPECT_TRUE(fs::is_symlink(t / "folder-link"));
  EXPECT_TRUE(fs::is_directory(t / "folder-link"));

  fs::create_symlink(t / "none", t / "dangling");
  CreateSymlink(target, t / "dangling");
  EXPECT_EQ(ReadAll(t / "dangling"), "t");

  try {
    CreateSymlink(t / "none", t / "l");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(),
              L"Ошибка создания симлинка: файловый объект " + PathStr(t / "none") + L" не существует");
  }
  t.Write("busy/f");
  try {
    CreateSymlink(target, t / "busy");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage().rfind(L"Ошибка создания симлинка " + PathStr(t / "busy") +
                                         L" на объект файловой системы " + PathStr(target) + L": ",
                                     0),
              0u)
        << e.ErrorMessage();
  }
}

TEST(FileOperationsTest, EmptyFilesAndStreams) {
  TestFolder t;
  EXPECT_TRUE(CreateEmptyFile(t / "new/dir/empty"));
  EXPECT_EQ(fs::file_size(t / "new/dir/empty"), 0u);
  t.Write("kept", "data");
  EXPECT_TRUE(CreateEmptyFile(t / "kept"));
  EXPECT_EQ(ReadAll(t / "kept"), "data");

  const fs::path name = t / "Файл.bin";
  {
    std::ofstream out;
    OpenBinaryFile(out, name);
    ASSERT_TRUE(out.good());
    out << "one\n";
    OpenBinaryFile(out, t / "second");
    EXPECT_TRUE(out.fail());
    EXPECT_FALSE(fs::exists(t / "second"));
  }
  {
    std::ofstream out;
    OpenBinaryFileForAppend(out, name);
    ASSERT_TRUE(out.good());
    out << "two\n";
  }
  EXPECT_EQ(ReadAll(name), "one\ntwo\n");
  std::ifstream in;
  OpenBinaryFile(in, PathStr(t.path()) + L"//Файл.bin");
  ASSERT_TRUE(in.good());
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "one");

  std::ifstream missing;
  OpenBinaryFile(missing, t / "none");
  EXPECT_TRUE(missing.fail());

  std::fstream both;
  OpenFile(both, t / "rw", std::ios_base::in | std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
  ASSERT_TRUE(both.good());
  both << "rw";
  both.seekg(0);
  std::string word;
  both >> word;
  EXPECT_EQ(word, "rw");
}

}  // namespace
}  // namespace filesystem
}  // namespace vuri
