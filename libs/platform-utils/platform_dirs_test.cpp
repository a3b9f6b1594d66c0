#include "libs/platform-utils/platform_dirs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "libs/os-layer/shell/shell_linux.h"
#include "libs/os-layer/shell/shell_memory.h"
#include "libs/os-layer/shell/test_recorder.h"

namespace {

using vuri::farhand::IPlatformDirs;

class FixedDirs : public IPlatformDirs {
 public:
  FixedDirs(const wchar_t* home, const wchar_t* downloads) : home_(home), downloads_(downloads) {}
  bool GetUserDownloadsFolder(std::wstring& out) override {
    if (!downloads_) return false;
    out = downloads_;
    return true;
  }
  bool GetUserHomeFolder(std::wstring& out) override {
    if (!home_) return false;
    out = home_;
    return true;
  }

 private:
  const wchar_t* home_;
  const wchar_t* downloads_;
};

TEST(PlatformDirsTest, FoldersAreNamedInsideTheUsersFolders) {
  const struct {
    const wchar_t* home;
    const wchar_t* downloads;
    const char* data;
    const char* received;
  } cases[] = {
      {L"/home/u/", L"/home/u/Downloads", "/home/u/.Farhand", "/home/u/Downloads/FHdownloads"},
      {nullptr, nullptr, ".Farhand", "FHdownloads"},
      {L"/home/\u00e9/", L"/d/", "/home/\xC3\xA9/.Farhand", "/d/FHdownloads"},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<IPlatformDirs> dirs = std::make_unique<FixedDirs>(c.home, c.downloads);
    EXPECT_EQ(vuri::farhand::GetAppDataFolder(dirs).string(), c.data);
    EXPECT_EQ(vuri::farhand::GetDefaultDownloadsFolder(dirs).string(), c.received);
  }
}

TEST(PlatformDirsTest, LocatorAsksTheShellLayer) {
  auto folders = std::make_unique<oslayer::shell::UserFoldersMemory>();
  folders->home = "/home/m";
  folders->downloads = "/home/m/Загрузки";
  auto previous = oslayer::shell::SetDefaultUserFolders(std::move(folders));
  const std::unique_ptr<IPlatformDirs> dirs = IPlatformDirs::Create();
  EXPECT_EQ(vuri::farhand::GetAppDataFolder(dirs).string(), "/home/m/.Farhand");
  EXPECT_EQ(vuri::farhand::GetDefaultDownloadsFolder(dirs).string(), "/home/m/Загрузки/FHdownloads");
  oslayer::shell::SetDefaultUserFolders(std::make_unique<oslayer::shell::UserFoldersMemory>());
  std::wstring out = L"kept";
  EXPECT_FALSE(dirs->GetUserHomeFolder(out));
  EXPECT_FALSE(dirs->GetUserDownloadsFolder(out));
  EXPECT_EQ(out, L"kept");
  oslayer::shell::SetDefaultUserFolders(std::move(previous));
}

TEST(PlatformDirsTest, OpenInFileManagerPassesThePathUnchanged) {
  oslayer::shell::testing::TempFolder folder;
  oslayer::shell::testing::ArgvRecorder recorder(folder.Path());
  // The opener returns at once; the test waits until the program has ended.
  oslayer::shell::testing::ReapLog reaped;
  auto previous = oslayer::shell::SetDefaultFolderOpener(
      std::make_unique<oslayer::shell::FolderOpenerLinux>(recorder.Program(), reaped.Callback()));
  const std::string marker = folder.Path() + "/ran";
  const std::string path = "/tmp/Мои файлы/it's \"x\" $(touch " + marker + ")";
  vuri::farhand::OpenInFileManager(boost::filesystem::path(path));
  oslayer::shell::SetDefaultFolderOpener(std::move(previous));
  ASSERT_TRUE(reaped.WaitForCount(1));
  EXPECT_EQ(recorder.Arguments(), std::vector<std::string>{path});
  EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
