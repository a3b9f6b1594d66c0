#include "base/files/tmp_file_stream_device.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <boost/iostreams/stream.hpp>
#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/files/data_folders.h"
#include "base/files/path.h"
#include "base/files/test_folder.h"

namespace vuri {
namespace {

namespace fs = boost::filesystem;
using filesystem::testing::ReadAll;
using filesystem::testing::TestFolder;

bool IsHexName(const std::string& name) {
  return name.size() == 32 && name.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

TEST(TmpFileStreamDeviceTest, UniqueNamesInTheTemporaryFolder) {
  TmpFileStreamDevice a;
  TmpFileStreamDevice b;
  const fs::path pa(a.get_file_path());
  const fs::path pb(b.get_file_path());
  EXPECT_NE(pa, pb);
  EXPECT_EQ(pa.parent_path(), pb.parent_path());
  EXPECT_EQ(filesystem::PathStr(pa.parent_path() / "x"),
            filesystem::PathStr(fs::path(filesystem::TemporaryPath()) / "x"));
  EXPECT_TRUE(IsHexName(pa.filename().string())) << pa;
  EXPECT_TRUE(IsHexName(pb.filename().string())) << pb;
  EXPECT_TRUE(a.is_open());
  EXPECT_EQ(fs::file_size(pa), 0u);
}

TEST(TmpFileStreamDeviceTest, OwnerOnlyModeWhateverTheUmask) {
  const mode_t old = ::umask(0);
  TmpFileStreamDevice device;
  ::umask(old);
  struct stat st;
  ASSERT_EQ(::stat(device.get_file_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(TmpFileStreamDeviceTest, ExistingNamesAreRefused) {
  TestFolder t;
  const fs::path planted = t.Write("planted", "keep");
  fs::create_symlink(t / "target", t / "link");
  const struct {
    const char* name;
    fs::path path;
  } cases[] = {{"regular file", planted}, {"dangling link", t / "link"}};
  for (const auto& c : cases) {
    try {
      TmpFileStreamDevice::Impl impl(c.path.string());
      ADD_FAILURE() << c.name << ": opened";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ErrorMessage().rfind(L"Не удалось создать временный файл \"" + filesystem::PathStr(c.path) + L"\". ",
                                       0),
                0u)
          << c.name << ": " << fs::path(e.ErrorMessage());
    }
  }
  EXPECT_EQ(ReadAll(planted), "keep");
  EXPECT_FALSE(fs::exists(t / "target"));
}

TEST(TmpFileStreamDeviceTest, ReadWriteSeek) {
  TmpFileStreamDevice device;
  EXPECT_EQ(device.write("0123456789", 10), 10);
  EXPECT_EQ(device.seek(0, std::ios_base::beg), std::streampos(0));
  char buffer[16] = {};
  EXPECT_EQ(device.read(buffer, 10), 10);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_EQ(device.read(buffer, 10), -1);
  EXPECT_EQ(device.seek(-3, std::ios_base::end), std::streampos(7));
  EXPECT_EQ(device.read(buffer, 10), 3);
}

TEST(TmpFileStreamDeviceTest, CopiesShareTheFileUntilTheLastGoes) {
  std::string path;
  {
    TmpFileStreamDevice first;
    path = first.get_file_path();
    {
      TmpFileStreamDevice copy = first;
      first.write("shared", 6);
      copy.seek(0, std::ios_base::beg);
      char buffer[8] = {};
      EXPECT_EQ(copy.read(buffer, 8), 6);
      EXPECT_STREQ(buffer, "shared");
    }
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(TmpFileStreamDeviceTest, WorksAsAnIostreamsDevice) {
  boost::iostreams::stream<TmpFileStreamDevice> stream{TmpFileStreamDevice()};
  stream << "line one\n" << 42 << std::flush;
  stream.seekg(0);
  std::string word;
  int number = 0;
  stream >> word >> word >> number;
  EXPECT_EQ(word, "one");
  EXPECT_EQ(number, 42);
}

// The temporary folder is fixed by the first file a process creates, so this
// case has a suite of its own: ctest runs each suite in a fresh process.
TEST(TmpFileStreamDeviceFreshProcessTest, UnusableTemporaryFolderFails) {
  // A regular file as TMPDIR exists but cannot hold files.
  TestFolder t;
  const fs::path file = t.Write("not-a-folder");
  ::setenv("TMPDIR", file.c_str(), 1);
  if (filesystem::TemporaryPath() != filesystem::PathStr(file)) {
    GTEST_SKIP() << "temporary folder already fixed in this process";
  }
  try {
    TmpFileStreamDevice device;
    FAIL() << "created " << device.get_file_path();
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage().rfind(L"Не удалось создать временный файл \"" + filesystem::PathStr(file) + L"/", 0), 0u)
        << fs::path(e.ErrorMessage());
  }
}

}  // namespace
}  // namespace vuri
