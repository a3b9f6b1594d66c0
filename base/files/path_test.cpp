#include "base/files/path.h"

#include <gtest/gtest.h>
#include <boost/optional/optional_io.hpp>

#include "base/codecs/exception.h"
#include "base/files/test_folder.h"

namespace vuri {
namespace filesystem {
namespace {

namespace fs = boost::filesystem;
using testing::TestFolder;

TEST(PathTest, WideTextRoundTripsThroughUtf8) {
  const std::wstring text = L"/tmp/Журнал/файл.log";
  const fs::path path(text);
  EXPECT_EQ(path.string(), "/tmp/\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.log");
  EXPECT_EQ(PathStr(path), text);
  EXPECT_EQ(GenericPathStr(path), text);
  EXPECT_EQ(boost::lexical_cast<std::wstring>(path), text);
  EXPECT_EQ(PathStr(fs::path()), L"");
  EXPECT_EQ(PATH_SEPARATOR, L"/");
}

TEST(PathTest, UniversalForm) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"/a//b///c", L"/a/b/c"}, {L"//srv//x", L"//srv/x"}, {L"////a", L"///a"}, {L"a/b", L"a/b"},
      {L"/a//b", L"/a/b"},       {L"a\\\\b//c", L"a\\\\b/c"}, {L"", L""},       {L"//", L"//"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUniversalSeparators(fs::path(c.in)), c.out) << "input " << fs::path(c.in);
    EXPECT_EQ(PathStr(Translate2UNC(fs::path(c.in))), c.out) << "input " << fs::path(c.in);
  }
}

TEST(PathTest, FullAndAbsoluteForms) {
  EXPECT_TRUE(IsFullPath(L"/tmp"));
  EXPECT_FALSE(IsFullPath(L"tmp/x"));
  EXPECT_FALSE(IsFullPath(L""));
  EXPECT_EQ(FullPath("/a//b/../c"), L"/a//b/../c");
  EXPECT_EQ(AbsolutePath("/a//b/../c"), L"/a/b/../c");
  EXPECT_EQ(FullPath("x//y"), WorkingDir() + L"/x//y");
  EXPECT_EQ(AbsolutePath("x//y"), WorkingDir() + L"/x/y");
}

TEST(PathTest, ChangeWorkingDir) {
  TestFolder folder;
  const std::wstring before = WorkingDir();
  ChangeWorkingDir(folder.path());
  EXPECT_EQ(WorkingDir(), PathStr(fs::canonical(folder.path())));
  EXPECT_EQ(ExtractFileName("f.txt"), L"f.txt");
  EXPECT_EQ(FullPath("f.txt"), WorkingDir() + L"/f.txt");
  ChangeWorkingDir(before);
  EXPECT_EQ(WorkingDir(), before);

  try {
    ChangeWorkingDir(folder / "missing");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Ошибка при смене рабочего каталога");
    EXPECT_EQ(e.ErrorCode(), -1);
  }
  EXPECT_EQ(WorkingDir(), before);
}

TEST(PathTest, NamesAndFolders) {
  EXPECT_EQ(ExtractFileName("/a/b/c.txt"), L"c.txt");
  EXPECT_EQ(ExtractFileName("/a/b/"), L".");
  EXPECT_EQ(ExtractFileNameWithoutExtension("/a/b/c.tar.gz"), L"c.tar");
  EXPECT_EQ(ExtractFileDir("/a/b/c.txt"), L"/a/b");
  EXPECT_EQ(ExtractFileDir("/a/./c.txt"), L"/a");
  EXPECT_EQ(ExtractFileDir("c.txt"), L"");
  EXPECT_EQ(ExtractFileDir("x/c.txt"), WorkingDir() + L"/x");
  EXPECT_EQ(ParentDir("/abc/d"), L"/abc");
  EXPECT_EQ(ParentDir("/ab"), L"/ab");
  EXPECT_EQ(ParentDir("/"), L"/");
  EXPECT_EQ(ParentDir("/abc"), L"/");
}

TEST(PathTest, BuildRelativePath) {
  TestFolder t;
  const std::wstring root = PathStr(t.path());
  fs::create_directories(t / "a/B");
  t.Write("a/b/y.txt");
  fs::create_directories(t / "a/c");
  const struct {
    const char* name;
    std::wstring file;
    std::wstring base;
    bool dot;
    std::wstring expected;
  } cases[] = {
      {"case-insensitive folder", root + L"/A/b/x.log", root + L"/a/B", false, L"x.log"},
      {"base is a file", root + L"/a/c/x.log", root + L"/a/b/y.txt", false, L"../c/x.log"},
      {"dot prefix, sister folder", root + L"/a/c/x.log", root + L"/a/B", true, L"./../c/x.log"},
      {"dot prefix, inside", root + L"/a/c/x.log", root + L"/a/c", true, L"./x.log"},
      {"file is the folder", root + L"/a/c", root + L"/a/c", false, L""},
      {"file is the folder, dot", root + L"/a/c", root + L"/a/c", true, L"./"},
      {"missing base with extension", root + L"/a/c/x.log", root + L"/a/c/none.txt", false, L"x.log"},
      {"missing base without extension", root + L"/a/c/x.log", root + L"/a/c/none", false, L"../x.log"},
      {"two levels up", root + L"/x.log", root + L"/a/c", false, L"../../x.log"},
      {"trailing dot of base", root + L"/a/c/x.log", root + L"/a/c/.", false, L"x.log"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildRelativePath(c.file, c.base, c.dot), c.expected) << c.name;
  }
}

TEST(PathTest, RestoreFullPath) {
  TestFolder t;
  t.Write("a/b/f.txt");
  const std::wstring root = PathStr(t.path());
  EXPECT_EQ(PathStr(RestoreFullPath("../x", root + L"/a/b/f.txt")), root + L"/a/x");
  EXPECT_EQ(PathStr(RestoreFullPath("../x", root + L"/a/b")), root + L"/a/x");
  EXPECT_EQ(PathStr(RestoreFullPath("./y/../z", root + L"/a/b/")), root + L"/a/b/z");
  EXPECT_EQ(PathStr(RestoreFullPath("/x", root + L"/a", fs::directory_file)), root + L"/a/x");
  EXPECT_EQ(PathStr(RestoreFullPath("x", L"/d/f.txt", fs::regular_file)), L"/d/x");
}

TEST(PathTest, EqualsAndIsInFolder) {
  EXPECT_TRUE(Equals("a//b", "a/b"));
  EXPECT_FALSE(Equals("a/B", "a/b"));

  const struct {
    const char* path;
    const char* folder;
    boost::optional<fs::path> expected;
  } cases[] = {
      {"/a/b/c", "/a/", fs::path("b/c")},
      {"/a/b/c", "/a", fs::path("b/c")},
      {"/a", "/a", boost::none},
      {"/a", "/a/b", boost::none},
      {"/A/b", "/a", boost::none},
      {"a/b", "/a", boost::none},
      {"/a/../b", "/a", fs::path("../b")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsInFolder(c.path, c.folder), c.expected) << c.path << " in " << c.folder;
  }
}

}  // namespace
}  // namespace filesystem
}  // namespace vuri
