#include "base/files/file_status.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/files/path.h"
#include "base/files/test_folder.h"

namespace vuri {
namespace filesystem {
namespace {

namespace fs = boost::filesystem;
using testing::TestFolder;

std::wstring MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorCode(), -1);
    return e.ErrorMessage();
  }
  return L"<no exception>";
}

TEST(FileStatusTest, ExistenceAndKinds) {
  TestFolder t;
  const fs::path file = t.Write("f.txt");
  fs::create_symlink(t / "missing", t / "dangling");
  fs::create_symlink(file, t / "link");

  EXPECT_FALSE(FileExist(fs::path()));
  EXPECT_TRUE(FileExist(file));
  EXPECT_TRUE(FileExist(PathStr(t.path()) + L"//f.txt"));
  EXPECT_FALSE(FileExist(t / "dangling"));
  EXPECT_TRUE(IsSymlink(t / "dangling"));
  EXPECT_TRUE(IsSymlink(t / "link"));
  EXPECT_TRUE(IsFile(t / "link"));
  EXPECT_FALSE(IsSymlink(file));
  EXPECT_TRUE(IsDir(t.path()));
  EXPECT_FALSE(IsDir(file));
  EXPECT_EQ(StatFile(t / "link").type(), fs::regular_file);
  EXPECT_EQ(StatSymlink(t / "link").type(), fs::symlink_file);
  EXPECT_TRUE(unsafe::FileExist(file));
  EXPECT_FALSE(unsafe::FileExist(fs::path()));

  bool exists = true;
  boost::system::error_code ec = boost::system::errc::make_error_code(boost::system::errc::io_error);
  FileExist(t / "none", exists, &ec);
  EXPECT_FALSE(exists);
  EXPECT_FALSE(ec) << ec.message();
  FileExist(file, exists, nullptr);
  EXPECT_TRUE(exists);
}

TEST(FileStatusTest, SizeForms) {
  TestFolder t;
  const fs::path file = t.Write("f.bin", std::string(1234, 'a'));
  std::uint64_t size = 7;
  EXPECT_FALSE(FileSize(fs::path(), size, nullptr));
  boost::system::error_code ec;
  EXPECT_FALSE(FileSize(fs::path(), size, &ec));
  EXPECT_EQ(ec.value(), 2);
  EXPECT_EQ(ec.category(), boost::system::generic_category());
  EXPECT_EQ(size, 7u);

  EXPECT_TRUE(FileSize(file, size, &ec));
  EXPECT_EQ(size, 1234u);
  EXPECT_EQ(FileSize(file), 1234u);
  EXPECT_FALSE(unsafe::FileSize(t.path(), size, &ec));
  EXPECT_EQ(size, ~std::uint64_t{0});
  EXPECT_TRUE(ec);

  const std::wstring folder = PathStr(t.path());
  EXPECT_EQ(MessageOf([&] { FileSize(t.path()); }), L"Попытка получить размер директории " + folder);
  EXPECT_EQ(MessageOf([&] { FileSize(t / "none"); }),
            L"Попытка получить размер несуществующего файла " + folder + L"/none");
  EXPECT_EQ(MessageOf([&] { FileSize(fs::path()); }), L"Попытка получить размер несуществующего файла ");
  EXPECT_NE(MessageOf([&] { unsafe::FileSize(t / "none"); }).find(L"Ошибка при получении размера файла " + folder +
                                                                   L"/none: [2] "),
            std::wstring::npos);
}

TEST(FileStatusTest, ModificationTimeRoundTrip) {
  TestFolder t;
  const fs::path file = t.Write("f.txt");
  const DateTime when(2021, 3, 14, 15, 9, 26, 535);
  SetFileLastWriteTime(file, when);
  EXPECT_EQ(GetFileLastWriteTime(file), DateTime(2021, 3, 14, 15, 9, 26));
  EXPECT_EQ(unsafe::GetFileLastWriteTime(file), DateTime(2021, 3, 14, 15, 9, 26));

  const std::wstring missing = PathStr(t / "none");
  EXPECT_EQ(MessageOf([&] { GetFileLastWriteTime(missing); }),
            L"Попытка получить дату изменения несуществующего файла " + missing);
  EXPECT_EQ(MessageOf([&] { SetFileLastWriteTime(missing, when); }),
            L"Попытка задать дату изменения несуществующему файлу " + missing);
}

TEST(FileStatusTest, CreationDateTime) {
  TestFolder t;
  const fs::path file = t.Write("f.txt");
  bool ok = false;
  const DateTime created = CreationDateTime(file, ok);
  EXPECT_TRUE(ok);
  EXPECT_GT(created, DateTime(2000, 1, 1));
  CreationDateTime(t / "none", ok);
  EXPECT_FALSE(ok);
}

TEST(FileStatusTest, Attributes) {
  TestFolder t;
  const fs::path profile = t.Write(".profile");
  const fs::path plain = t.Write("plain");
  EXPECT_EQ(ReadFileAttr(profile), FILE_ATTR_HIDDEN | FILE_ATTR_NORMAL);
  EXPECT_EQ(ReadFileAttr(plain), FILE_ATTR_NORMAL);
  EXPECT_EQ(ReadFileAttr(t / "x"), 0u);
  EXPECT_EQ(ReadFileAttr(t / ".x"), FILE_ATTR_HIDDEN);
  EXPECT_EQ(ReadFileAttr(t.path()) & FILE_ATTR_NORMAL, 0u);

  struct stat st;
  EXPECT_TRUE(SetFileAttr(plain, FILE_ATTR_READONLY));
  ASSERT_EQ(::stat(plain.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0555u);
  if (::geteuid() != 0) {
    EXPECT_EQ(ReadFileAttr(plain), FILE_ATTR_READONLY | FILE_ATTR_NORMAL);
  }

  // No hidden flag on Linux file systems: the mode is set, the flag reported
  // as not supported.
  EXPECT_FALSE(SetFileAttr(plain, FILE_ATTR_HIDDEN_FLAG));
  ASSERT_EQ(::stat(plain.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0777u);
  EXPECT_EQ(ReadFileAttr(plain) & FILE_ATTR_HIDDEN_FLAG, 0u);

  EXPECT_FALSE(SetFileAttr(t / "none", 0));
}

TEST(FileStatusTest, AvailableDiskSpace) {
  TestFolder t;
  EXPECT_GT(AvailableDiskSpace(t.path()), 0u);
  EXPECT_EQ(AvailableDiskSpace("/no/such/path/anywhere") > 0, fs::space("/").available > 0);
}

}  // namespace
}  // namespace filesystem
}  // namespace vuri
