#include "libs/os-layer/shell/shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <errno.h>
#include <sys/wait.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "libs/os-layer/shell/shell_linux.h"
#include "libs/os-layer/shell/shell_memory.h"
#include "libs/os-layer/shell/test_recorder.h"

namespace oslayer {
namespace shell {
namespace {

TEST(UserDirEntryTest, FormsOfAnEntry) {
  const struct {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
  } cases[] = {
      {"under home", "XDG_DESKTOP_DIR=\"$HOME/Desk top\"\n", std::string("/h/Desk top")},
      {"home itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", std::string("/h")},
      {"absolute", "XDG_DESKTOP_DIR=\"/srv/desk/\"\n", std::string("/srv/desk")},
      {"escaped quote", "XDG_DESKTOP_DIR=\"$HOME/a\\\"b\"\n", std::string("/h/a\"b")},
      {"later entry wins", "XDG_DESKTOP_DIR=\"/one\"\nXDG_DESKTOP_DIR=\"/two\"\n", std::string("/two")},
      {"comment and other keys", "# XDG_DESKTOP_DIR=\"/c\"\nXDG_DOWNLOAD_DIR=\"/d\"\n", std::nullopt},
      {"relative path refused", "XDG_DESKTOP_DIR=\"Desktop\"\n", std::nullopt},
      {"home prefix without slash refused", "XDG_DESKTOP_DIR=\"$HOMEx\"\n", std::nullopt},
      {"unclosed quote refused", "XDG_DESKTOP_DIR=\"/a\n", std::nullopt},
      {"unquoted refused", "XDG_DESKTOP_DIR=/a\n", std::nullopt},
      {"blanks around", "  XDG_DESKTOP_DIR = \"/b\"\n", std::string("/b")},
  };
  for (const auto& c : cases) EXPECT_EQ(FindUserDirEntry(c.text, "DESKTOP", "/h"), c.expected) << c.name;
}

// Points HOME and XDG_CONFIG_HOME into a temporary folder for the test.
class UserFoldersLinuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_home_ = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home_.Path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override { setenv("HOME", old_home_.c_str(), 1); }

  testing::TempFolder home_;
  std::string old_home_;
};

TEST_F(UserFoldersLinuxTest, FallsBackWithoutTheFile) {
  UserFoldersLinux folders;
  EXPECT_EQ(folders.Home(), home_.Path());
  EXPECT_EQ(folders.Desktop(), home_.Path() + "/Desktop");
  EXPECT_EQ(folders.Downloads(), home_.Path() + "/Downloads");
}

TEST_F(UserFoldersLinuxTest, ReadsTheUserDirsFile) {
  std::filesystem::create_directories(home_.Path() + "/.config");
  std::ofstream(home_.Path() + "/.config/user-dirs.dirs")
      << "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\nXDG_DOWNLOAD_DIR=\"/data/dl\"\n";
  UserFoldersLinux folders;
  EXPECT_EQ(folders.Desktop(), home_.Path() + "/Рабочий стол");
  EXPECT_EQ(folders.Downloads(), std::string("/data/dl"));

  testing::TempFolder config;
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  EXPECT_EQ(folders.Desktop(), home_.Path() + "/Desktop");
  unsetenv("XDG_CONFIG_HOME");

  unsetenv("HOME");
  EXPECT_FALSE(folders.Home());
  EXPECT_FALSE(folders.Desktop());
}

TEST(FolderOpenerLinuxTest, PathReachesTheOpenerAsOneUnchangedArgument) {
  testing::TempFolder folder;
  testing::ArgvRecorder recorder(folder.Path());
  const std::string marker = folder.Path() + "/ran";
  const std::string paths[] = {
      "/tmp/plain",
      "/tmp/with blanks/and  two",
      "/tmp/it's \"quoted\"",
      "/tmp/$(touch " + marker + ")",
      "/tmp/`touch " + marker + "`; touch " + marker,
      "-starts-with-dash",
  };
  testing::ReapLog reaped;
  FolderOpenerLinux opener(recorder.Program(), reaped.Callback());
  size_t started = 0;
  for (const std::string& path : paths) {
    opener.OpenFolder(path);
    ASSERT_TRUE(reaped.WaitForCount(++started)) << path;
    EXPECT_EQ(recorder.Arguments(), std::vector<std::string>{path}) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// A file manager may stay in the foreground for as long as it likes: the
// call returns while the opener still runs, and the opener is reaped (no
// zombie) once it ends.
TEST(FolderOpenerLinuxTest, ReturnsWhileTheOpenerRunsAndReapsItWhenItEnds) {
  testing::TempFolder folder;
  testing::BlockingOpener blocking(folder.Path());
  testing::ReapLog reaped;
  FolderOpenerLinux opener(blocking.Program(), reaped.Callback());

  // An opener that waited would never return here; the guard lets the
  // program end after a minute so that such a fault fails instead of hanging.
  std::mutex mutex;
  std::condition_variable changed;
  bool returned = false;
  bool released_by_guard = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, std::chrono::minutes(1), [&] { return returned; })) {
      released_by_guard = true;
      lock.unlock();
      blocking.Release();
    }
  });
  opener.OpenFolder("/tmp/a folder");
  {
    std::lock_guard<std::mutex> lock(mutex);
    returned = true;
  }
  changed.notify_all();
  guard.join();
  ASSERT_FALSE(released_by_guard) << "OpenFolder waited for the opener program to end";
  EXPECT_EQ(reaped.Count(), 0u);  // the program cannot end before its release

  blocking.Release();  // returns once the program reads its gate, after writing its id
  const pid_t pid = blocking.Pid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(reaped.WaitFor(pid));
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD) << "the opener was not reaped";
  // Independently of the callback: no zombie child of ours has that id.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (std::getline(stat, line)) {
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    char state = 0;
    long parent = 0;
    fields >> state >> parent;
    EXPECT_FALSE(state == 'Z' && parent == ::getpid()) << "the opener is left as a zombie";
  }
}

TEST(FolderOpenerLinuxTest, MissingProgramIsSilent) {
  FolderOpenerLinux opener("/nonexistent/opener-program");
  opener.OpenFolder("/tmp");
}

TEST(ShellDefaultsTest, ReplacedAndRestored) {
  auto memory = std::make_unique<FolderOpenerMemory>();
  FolderOpenerMemory* recorder = memory.get();
  std::unique_ptr<FolderOpener> previous = SetDefaultFolderOpener(std::move(memory));
  DefaultFolderOpener().OpenFolder("/x y");
  EXPECT_EQ(recorder->Opened(), std::vector<std::string>{"/x y"});
  SetDefaultFolderOpener(std::move(previous));

  auto folders = std::make_unique<UserFoldersMemory>();
  folders->downloads = "/dl";
  std::unique_ptr<UserFolders> previous_folders = SetDefaultUserFolders(std::move(folders));
  EXPECT_EQ(DefaultUserFolders().Downloads(), std::string("/dl"));
  EXPECT_FALSE(DefaultUserFolders().Home());
  SetDefaultUserFolders(std::move(previous_folders));
}

}  // namespace
}  // namespace shell
}  // namespace oslayer
