#include "libs/fh-lib/implementation/files/fs_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "libs/fh-lib/implementation/files/file_objects.h"
#include "libs/fh-lib/implementation/files/testing/temp_folder.h"

namespace vuri {
namespace farhand {
namespace files {
namespace {

using testing::TempFolder;

TEST(ReceivedPathTest, OutsideNamesAreRefusedOrJoined) {
  TempFolder tmp;
  const std::string base = tmp / "session";
  ASSERT_TRUE(mkpath(base));
  ASSERT_TRUE(mkpath(tmp / "elsewhere"));
  ASSERT_EQ(::symlink((tmp / "elsewhere").c_str(), (base + "/out").c_str()), 0);
  ASSERT_EQ(::symlink("/etc", (base + "/etc-link").c_str()), 0);
  tmp.Write("session/plain.txt", "x");

  struct Case {
    const char* name;
    std::string path;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"plain file", "a.txt", true},
      {"nested, folders to be made", "d/e/f.txt", true},
      {"Cyrillic", "Папка/файл.txt", true},
      {"empty", "", false},
      {"absolute", "/etc/passwd", false},
      {"dot-dot at start", "../x", false},
      {"dot-dot inside", "a/../../x", false},
      {"dot element", "./a", false},
      {"trailing dot-dot", "a/..", false},
      {"empty element", "a//b", false},
      {"trailing slash", "a/", false},
      {"backslash", "a\\..\\b", false},
      {"NUL", std::string("a\0b", 3), false},
      {"through a folder link", "out/x.txt", false},
      {"through a link to /etc", "etc-link/passwd", false},
      {"below a regular file", "plain.txt/x", false},
  };
  for (const auto& c : cases) {
    const auto resolved = ResolveReceivedPath(base, c.path);
    EXPECT_EQ(resolved.has_value(), c.accepted) << c.name;
    if (resolved) {
      EXPECT_EQ(*resolved, base + "/" + c.path) << c.name;
    }
  }
}

TEST(FileWriterTest, ReceivedPermissionBitsAreMasked) {
  TempFolder tmp;
  struct Case {
    std::uint16_t sent;
    mode_t expected;
  };
  const std::vector<Case> cases = {{0644, 0644}, {0755, 0755}, {04755, 0755}, {02755, 0755},
                                   {01777, 0777}, {07777, 0777}, {0444, 0444}, {0, 0}};
  int i = 0;
  for (const auto& c : cases) {
    const std::string path = tmp / ("f" + std::to_string(i++));
    FileWriter writer(path, c.sent, tmp.Path());
    ASSERT_TRUE(writer.IsValid());
    ASSERT_TRUE(writer.Open()) << std::oct << c.sent;
    // Written through the open descriptor even when the bits deny writing.
    EXPECT_TRUE(writer.Write({1, 2, 3}));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected) << "sent " << std::oct << c.sent;
  }
}

TEST(FileWriterTest, LinksAtTheFileNameAreNotFollowed) {
  TempFolder tmp;
  const std::string victim = tmp.Write("victim.txt", "keep");
  ASSERT_EQ(::symlink(victim.c_str(), (tmp / "live-link").c_str()), 0);
  ASSERT_EQ(::symlink((tmp / "missing").c_str(), (tmp / "dangling").c_str()), 0);

  FileWriter live(tmp / "live-link", 0644, tmp.Path());
  FileWriter dangling(tmp / "dangling", 0644, tmp.Path());
  // A dangling link counts as something already there.
  EXPECT_TRUE(dangling.Exists());
  EXPECT_TRUE(live.Exists());
  EXPECT_FALSE(live.Open());
  EXPECT_FALSE(dangling.Open());
  EXPECT_EQ(testing::ReadAll(victim), "keep");
  EXPECT_FALSE(std::filesystem::exists(tmp / "missing"));
}

TEST(FileReaderTest, BlocksEndOfFileAndReadErrors) {
  TempFolder tmp;
  tmp.Write("ten", "0123456789");
  struct Case {
    std::size_t n;
    std::vector<std::size_t> sizes;
    std::vector<bool> eof;
  };
  for (const auto& c : std::vector<Case>{{4, {4, 4, 2}, {false, false, true}}, {5, {5, 5, 0}, {false, false, true}}}) {
    FileReader reader("ten", tmp.Path());
    ASSERT_TRUE(reader.Open());
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      auto block = reader.Read(c.n);
      ASSERT_TRUE(block);
      EXPECT_EQ(block->size(), c.sizes[i]) << "n=" << c.n << " read " << i;
      EXPECT_EQ(reader.IsEof(), c.eof[i]) << "n=" << c.n << " read " << i;
    }
  }
  // A folder opens but cannot be read: an error, not an empty file.
  ASSERT_TRUE(mkpath(tmp / "dir"));
  FileReader folder("dir", tmp.Path());
  ASSERT_TRUE(folder.Open());
  EXPECT_FALSE(folder.Read(16).has_value());
  EXPECT_FALSE(folder.IsEof());
  FileReader missing("nothing", tmp.Path());
  EXPECT_FALSE(missing.Open());
  EXPECT_FALSE(missing.IsOpen());
}

TEST(FileTest, PathsUnderTheBase) {
  TempFolder tmp;
  ASSERT_TRUE(mkpath(tmp / "r/sub"));
  File a("a.txt", tmp / "r");
  EXPECT_TRUE(a.IsValid());
  EXPECT_EQ(a.GetAbsolutePath(), tmp / "r/a.txt");
  EXPECT_EQ(a.GetFileName(), "a.txt");
  EXPECT_EQ(a.GetDirectory(), tmp / "r");
  EXPECT_EQ(a.GetRelativePath(), "a.txt");
  File b(tmp / "r/sub/b.txt", tmp / "r");
  EXPECT_EQ(b.GetRelativePath(), "sub/b.txt");
}

TEST(ListFilesTest, DepthFirstWithoutFolderLinks) {
  TempFolder tmp;
  tmp.Write("t/a.txt", "a");
  tmp.Write("t/sub/b.txt", "b");
  ASSERT_TRUE(mkpath(tmp / "t/empty"));
  // A link to an ancestor would repeat the tree level after level.
  ASSERT_EQ(::symlink((tmp / "t").c_str(), (tmp / "t/sub/loop").c_str()), 0);
  tmp.Write("target.txt", "t");
  ASSERT_EQ(::symlink((tmp / "target.txt").c_str(), (tmp / "t/file-link").c_str()), 0);
  auto files = list_files(tmp / "t");
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{tmp / "t/a.txt", tmp / "t/file-link", tmp / "t/sub/b.txt"}));
  EXPECT_EQ(list_files(tmp / "t/a.txt"), std::vector<std::string>{tmp / "t/a.txt"});
  EXPECT_TRUE(list_files(tmp / "t/empty").empty());

  // A deep tree does not recurse on the walker's stack.
  std::string deep = tmp / "deep";
  std::string rel;
  for (int i = 0; i < 300; ++i) rel += "d/";
  tmp.Write("deep/" + rel + "leaf", "x");
  EXPECT_EQ(list_files(deep).size(), 1u);
}

TEST(LocalPathTest, SchemeAndOneTrailingSlash) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"file:///Users/u/Docs/", "/Users/u/Docs"},
      {"/Users/u/Docs//", "/Users/u/Docs/"},
      {"file:/x", "file:/x"},
      {"", ""},
      {"file:///a%20b", "/a%20b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(get_local_path(in), out) << in;
}

TEST(FsQueryTest, NearestExistingFolder) {
  TempFolder tmp;
  ASSERT_TRUE(mkpath(tmp / "u/new"));
  tmp.Write("u/notes.txt", "n");
  EXPECT_EQ(FSQuery::GetFirstExistent(tmp / "u/new/a/b"), tmp / "u/new");
  EXPECT_EQ(FSQuery::GetFirstExistentDir(tmp / "u/notes.txt/x"), tmp / "u");
  EXPECT_GT(FSQuery::FreeSpace(tmp / "u/new/a/b"), 0u);
  ::vuri::farhand::testing::LogCapture log;
  EXPECT_FALSE(mkpath(tmp / "u/new"));
  EXPECT_TRUE(log.Has(L"Mkpath(")) << log.Dump();
  EXPECT_FALSE(get_file_size(tmp / "u").has_value());
  EXPECT_TRUE(log.Has(L"Get file size error")) << log.Dump();
}

}  // namespace
}  // namespace files
}  // namespace farhand
}  // namespace vuri
