#include <sys/stat.h>

#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/files/file_status.h"
#include "base/files/test_folder.h"
#include "base/files/zip.h"

namespace vuri {
namespace detail {
namespace zip {
namespace {

namespace fs = boost::filesystem;
using filesystem::testing::TestFolder;

TEST(ZipCommonTest, NormalizeItemName) {
  const struct {
    const wchar_t* name;
    bool folder;
    const wchar_t* expected;
  } cases[] = {
      {L"\\a\\\\b//c///d.txt", false, L"a/b/c/d.txt"},
      {L"//x", false, L"x"},
      {L"dir/", true, L"dir/"},
      {L"dir", true, L"dir/"},
      {L"file/", false, L"file/"},
      {L"", true, L"/"},
      {L"", false, L""},
      {L"Папка\\Файл", false, L"Папка/Файл"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeItemName(c.name, c.folder), c.expected) << fs::path(c.name) << " folder " << c.folder;
  }
}

TEST(ZipCommonTest, DosDateTimePacking) {
  const struct {
    DateTime time;
    std::uint64_t expected;
  } cases[] = {
      {DateTime(2001, 2, 3, 4, 5, 6), 0x2A4320A3},
      {DateTime(1980, 1, 1, 0, 0, 0), 0x00210000},
      {DateTime(2107, 12, 31, 23, 59, 59), 0xFF9FBF7D},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToDosDateTime(c.time), c.expected) << c.time.Year();
  }
  EXPECT_EQ(ToDosDateTime(DateTime(2108, 1, 1, 0, 0, 0)) & 0xFFFFFFFF, 0x00210000u);
  // 1979 gives the field 1899, of which the archive keeps 107 (2087).
  EXPECT_EQ((ToDosDateTime(DateTime(1979, 1, 1, 0, 0, 0)) >> 25) & 127, 107u);
  const std::uint64_t now = CurrentDosDateTime();
  EXPECT_GE((now >> 25) & 127, 40u);
}

TEST(ZipCommonTest, FileTimesThroughDosValues) {
  TestFolder t;
  const fs::path file = t.Write("f");
  SetFileTimeFromDos(file, 0x2A4320A3);
  EXPECT_EQ(filesystem::GetFileLastWriteTime(file), DateTime(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(FileDosDateTime(file), 0x2A4320A3u);
  EXPECT_THROW(SetFileTimeFromDos(file, 0), std::out_of_range);
  // Hour 24 runs into the next day.
  SetFileTimeFromDos(file, (21u << 25) | (1u << 21) | (31u << 16) | (24u << 11));
  EXPECT_EQ(filesystem::GetFileLastWriteTime(file), DateTime(2001, 2, 1, 0, 0, 0));
}

TEST(ZipCommonTest, PermissionsFromAttributes) {
  TestFolder t;
  const fs::path file = t.Write("f");
  ::chmod(file.c_str(), 0600);
  AddPermissionsFromAttributes(file, 0);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  AddPermissionsFromAttributes(file, (0100755u << 16));
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_THROW(AddPermissionsFromAttributes(t / "none", 0644u << 16), fs::filesystem_error);
}

TEST(ZipCommonTest, Signature) {
  const struct {
    const char* name;
    std::string bytes;
    bool expected;
  } cases[] = {
      {"local header", std::string("PK\x03\x04rest", 8), true},
      {"central directory", std::string("PK\x01\x02", 4), true},
      {"end record", std::string("PK\x05\x06", 4) + std::string(18, '\0'), true},
      {"data descriptor", std::string("PK\x07\x08", 4), true},
      {"other", "PK\x03\x05", false},
      {"empty", "", false},
      {"short", "PK\x03", false},
  };
  for (const auto& c : cases) {
    std::istringstream stream(c.bytes);
    stream.seekg(std::min<std::size_t>(2, c.bytes.size()));
    EXPECT_EQ(HasZipSignature(stream), c.expected) << c.name;
    EXPECT_TRUE(stream.good()) << c.name;
    EXPECT_EQ(stream.tellg(), std::streampos(0)) << c.name;
  }
  std::istringstream failed("PK\x03\x04");
  failed.setstate(std::ios::failbit);
  EXPECT_FALSE(HasZipSignature(failed));
  EXPECT_EQ(EndsWithSlash(L"a/"), true);
  EXPECT_EQ(EndsWithSlash(L"a"), false);
  EXPECT_EQ(EndsWithSlash(L""), false);
}

}  // namespace
}  // namespace zip
}  // namespace detail
}  // namespace vuri
