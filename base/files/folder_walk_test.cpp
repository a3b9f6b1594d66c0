#include "base/files/folder_walk.h"

#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/files/path.h"
#include "base/files/test_folder.h"

namespace vuri {
namespace filesystem {
namespace {

namespace fs = boost::filesystem;
using testing::TestFolder;

// Names of the entries relative to the folder, sorted.
std::vector<std::wstring> Relative(const TestFolder& t, const std::vector<fs::path>& entries) {
  std::vector<std::wstring> result;
  const std::wstring root = PathStr(t.path()) + L"/";
  for (const fs::path& entry : entries) {
    std::wstring text = PathStr(entry);
    EXPECT_EQ(text.compare(0, root.size(), root), 0) << entry;
    result.push_back(text.substr(root.size()));
  }
  std::sort(result.begin(), result.end());
  return result;
}

using Names = std::vector<std::wstring>;

TEST(FolderWalkTest, MissingFolderOrFileGivesFalse) {
  TestFolder t;
  const fs::path file = t.Write("f.txt");
  int calls = 0;
  auto count = [&](const fs::path&) { return ++calls, true; };
  EXPECT_FALSE(detail::IterateFilesImpl(file, L"", RegExpType::FullPath, fs::type_unknown, true, true, count));
  EXPECT_FALSE(detail::IterateFilesImpl(t / "none", L"", RegExpType::FullPath, fs::type_unknown, true, true, count));
  EXPECT_EQ(calls, 0);
}

TEST(FolderWalkTest, CallbackStopsTheWalk) {
  TestFolder t;
  t.Write("a");
  t.Write("b");
  int calls = 0;
  EXPECT_TRUE(detail::IterateFilesImpl(t.path(), L"", RegExpType::FullPath, fs::type_unknown, false, true,
                                       [&](const fs::path&) { return ++calls, false; }));
  EXPECT_EQ(calls, 1);
}

TEST(FolderWalkTest, ExtensionsMatchNamesIgnoringCase) {
  TestFolder t;
  t.Write("a.log");
  t.Write("b.Log");
  t.Write("a.log.bak");
  t.Write("c.zip");
  t.Write("sub/d.LOG");
  std::vector<fs::path> found;
  EXPECT_TRUE(ListFiles(t.path(), found, L"LOG", fs::regular_file, false));
  EXPECT_EQ(Relative(t, found), (Names{L"a.log", L"b.Log"}));
  found.clear();
  EXPECT_TRUE(ListFiles(t.path(), found, L"log|zip", fs::regular_file, true));
  EXPECT_EQ(Relative(t, found), (Names{L"a.log", L"b.Log", L"c.zip", L"sub/d.LOG"}));
  found.clear();
  EXPECT_TRUE(ListFiles(PathStr(t.path()), found, L"", fs::type_unknown, false));
  EXPECT_EQ(Relative(t, found), (Names{L"a.log", L"a.log.bak", L"b.Log", L"c.zip", L"sub"}));

  std::vector<std::wstring> wide{L"kept"};
  EXPECT_TRUE(ListFiles(t.path(), wide, L"zip", fs::regular_file, false));
  EXPECT_EQ(wide, (Names{L"kept", PathStr(t.path()) + L"/c.zip"}));
}

TEST(FolderWalkTest, FullPathExpressionAndRecursion) {
  TestFolder t;
  t.Write("a.lock");
  t.Write("sub/b.lock");
  std::vector<fs::path> found;
  EXPECT_TRUE(ListFilesRegex(t.path(), found, std::wstring(L".*\\.lock"), fs::regular_file, false));
  EXPECT_EQ(Relative(t, found), (Names{L"a.lock"}));
  found.clear();
  // The whole path must match, not a part of it.
  EXPECT_TRUE(ListFilesRegex(t.path(), found, StringView(L"\\.lock"), fs::regular_file, true));
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(ListFilesRegex(t.path(), found, StringView(L".*/SUB/.*"), fs::regular_file, true));
  EXPECT_EQ(Relative(t, found), (Names{L"sub/b.lock"}));
}

TEST(FolderWalkTest, FoldersComeBeforeTheirContents) {
  TestFolder t;
  fs::create_directories(t / "a/b/c");
  t.Write("a/b/f.txt");
  std::vector<fs::path> found;
  EXPECT_TRUE(ListFilesRegex(t.path(), found, StringView(L""), fs::directory_file, true));
  EXPECT_EQ(Relative(t, found), (Names{L"a", L"a/b", L"a/b/c"}));
  std::vector<std::wstring> order;
  for (const auto& p : found) order.push_back(PathStr(p));
  EXPECT_LT(std::find(order.begin(), order.end(), PathStr(t / "a")) - order.begin(),
            std::find(order.begin(), order.end(), PathStr(t / "a/b")) - order.begin());
}

TEST(FolderWalkTest, KindFilters) {
  TestFolder t;
  const fs::path file = t.Write("f.txt");
  fs::create_directories(t / "d");
  fs::create_symlink(file, t / "link");
  ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0600), 0);
  const struct {
    const char* name;
    fs::file_type kind;
    Names expected;
  } cases[] = {
      {"regular files, links followed", fs::regular_file, {L"f.txt", L"link"}},
      {"folders", fs::directory_file, {L"d"}},
      {"links", fs::symlink_file, {L"link"}},
      {"other kinds", fs::fifo_file, {L"pipe"}},
      {"everything", fs::type_unknown, {L"d", L"f.txt", L"link", L"pipe"}},
  };
  for (const auto& c : cases) {
    std::vector<fs::path> found;
    EXPECT_TRUE(ListFilesRegex(t.path(), found, StringView(L""), c.kind, false)) << c.name;
    EXPECT_EQ(Relative(t, found), c.expected) << c.name;
  }
}

TEST(FolderWalkTest, EntriesComeInUniversalForm) {
  TestFolder t;
  t.Write("x/f.txt");
  std::vector<fs::path> found;
  EXPECT_TRUE(ListFilesRegex(PathStr(t.path()) + L"//x//", found, StringView(L""), fs::type_unknown, false));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(PathStr(found[0]), PathStr(t.path()) + L"/x/f.txt");
}

TEST(FolderWalkTest, FailuresAreWrapped) {
  TestFolder t;
  t.Write("f.txt");
  try {
    detail::IterateFilesImpl(t.path(), L"", RegExpType::FullPath, fs::type_unknown, false, true,
                             [](const fs::path&) -> bool { throw Exception(L"внутри"); });
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Ошибка при итерации директории " + PathStr(t.path()) + L": внутри");
  }
  try {
    detail::IterateFilesImpl(t.path(), L"(", RegExpType::FullPath, fs::type_unknown, false, true,
                             [](const fs::path&) { return true; });
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage().rfind(L"Ошибка при итерации директории " + PathStr(t.path()) + L": ", 0), 0u)
        << e.ErrorMessage();
  }
}

TEST(FolderWalkTest, DirFileCount) {
  TestFolder t;
  const fs::path a = t.Write("a");
  t.Write("b");
  t.Write("sub/c");
  fs::create_symlink(a, t / "link");
  EXPECT_EQ(DirFileCount(t.path()), 3u);
  EXPECT_EQ(DirFileCount(a), 0u);
  EXPECT_EQ(DirFileCount(t / "none"), 0u);
}

TEST(FolderWalkTest, MaskToRegularExpression) {
  EXPECT_EQ(MaskToRegularExpression(L"*.log"), L".*\\.log");
  EXPECT_EQ(MaskToRegularExpression(L"a$b^"), L"a\\$b\\^");
  EXPECT_EQ(MaskToRegularExpression(L"[x]\\?(+){|}"), L"\\[x]\\\\?(+){|}");
}

}  // namespace
}  // namespace filesystem
}  // namespace vuri
