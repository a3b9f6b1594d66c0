#include "libs/platform-utils/env_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <boost/filesystem.hpp>

#include "libs/os-layer/shell/shell_memory.h"
#include "libs/platform-utils/env_settings_module.h"
#include "libs/platform-utils/log_capture.h"
#include "libs/platform-utils/platform_wrapper.h"

namespace {

// Sets or clears one environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    had_ = old != nullptr;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Replaces the process-wide user folders for the life of the object.
class ScopedFolders {
 public:
  explicit ScopedFolders(std::optional<std::string> desktop) {
    auto folders = std::make_unique<oslayer::shell::UserFoldersMemory>();
    folders->desktop = std::move(desktop);
    old_ = oslayer::shell::SetDefaultUserFolders(std::move(folders));
  }
  ~ScopedFolders() { oslayer::shell::SetDefaultUserFolders(std::move(old_)); }

 private:
  std::unique_ptr<oslayer::shell::UserFolders> old_;
};

TEST(EnvSettingsTest, HomePathIsWidenedByteByByte) {
  AppleEnvSettings settings(nullptr, "AppleEnvSettings");
  std::wstring out = L"before";
  {
    ScopedEnv home("HOME", "/home/u\xC3\xA9");
    ASSERT_TRUE(settings.GetHomePath(out));
    EXPECT_EQ(out, std::wstring(L"/home/u") + wchar_t(0xC3) + wchar_t(0xA9) + L"/");
  }
  {
    ScopedEnv home("HOME", "/home/u/");
    ASSERT_TRUE(settings.GetHomePath(out));
    EXPECT_EQ(out, L"/home/u//");
  }
  {
    ScopedEnv home("HOME", nullptr);
    out = L"kept";
    EXPECT_FALSE(settings.GetHomePath(out));
    EXPECT_EQ(out, L"kept");
  }
}

TEST(EnvSettingsTest, DesktopPathIsDecodedAsUtf8) {
  AppleEnvSettings settings(nullptr, "AppleEnvSettings");
  {
    ScopedFolders folders(std::string("/home/\xC3\xA9/Desktop"));
    platform_utils::LogCapture capture;
    std::wstring out;
    ASSERT_TRUE(settings.GetDesktopPath(out));
    EXPECT_EQ(out, L"/home/\u00e9/Desktop");
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].message, L"desktop path: /home/\u00e9/Desktop");
  }
  {
    ScopedFolders folders(std::nullopt);
    platform_utils::LogCapture capture;
    std::wstring out = L"kept";
    EXPECT_FALSE(settings.GetDesktopPath(out));
    EXPECT_EQ(out, L"kept");
    EXPECT_TRUE(capture.lines.empty());
  }
}

TEST(EnvSettingsTest, FixedAnswers) {
  AppleEnvSettings settings(nullptr, "AppleEnvSettings");
  IEnvSettings::DriveList drives = {{L"A", L"/a"}, {L"B", L"/b"}};
  EXPECT_TRUE(settings.GetDrives(drives));
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[2], (std::pair<std::wstring, std::wstring>(L"Root", L"/")));
  EXPECT_FALSE(settings.FirstPlatformFlag());
  EXPECT_FALSE(settings.SecondPlatformFlag());
  EXPECT_FALSE(settings.ThirdPlatformFlag());
  EXPECT_FALSE(settings.IsElevationNotRequired());
  EXPECT_EQ(settings.PlatformText(), L"");
  EXPECT_EQ(settings.GetServerHost(), vuri::farhand::GetDefaultServerHost());

  std::wstring cwd;
  ASSERT_TRUE(settings.GetCurrentExePath(cwd));
  EXPECT_EQ(cwd, boost::filesystem::current_path().wstring() + L"/");
}

TEST(EnvSettingsTest, CurrentFolderRemovedIsAWarning) {
  const boost::filesystem::path start = boost::filesystem::current_path();
  const boost::filesystem::path gone =
      boost::filesystem::temp_directory_path() / ("pu-cwd-" + std::to_string(getpid()));
  boost::filesystem::create_directory(gone);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  boost::filesystem::remove(gone);
  platform_utils::LogCapture capture;
  AppleEnvSettings settings(nullptr, "AppleEnvSettings");
  std::wstring out = L"x";
  const bool ok = settings.GetCurrentExePath(out);
  ASSERT_EQ(chdir(start.c_str()), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, L"");
  EXPECT_EQ(capture.Messages(), std::vector<std::wstring>{L"3 GetCurrentExePath(): exception caught."});
}

TEST(EnvSettingsTest, CpuModelNameRules) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"processor\t: 0\nmodel name\t: Example CPU @ 3.00GHz\nmodel name\t: Second\n",
       std::string("Example CPU @ 3.00GHz")},
      {"processor\t: 0\n", std::nullopt},
      {"model name\t: " + std::string(255, 'x') + "\n", std::string(255, 'x')},
      {"model name\t: " + std::string(256, 'x') + "\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform_utils::CpuModelName(c.first), c.second) << c.first;
  EXPECT_FALSE(AppleEnvSettings::GetProcessorBrand().empty());
}

TEST(EnvSettingsModuleTest, ForwardsOrAnswersNeutralValues) {
  {
    ScopedEnv home("HOME", "/home/m");
    EnvSettingsModule module(nullptr, "EnvSettingsModule");
    ASSERT_TRUE(module.HasImplementation());
    std::wstring out;
    EXPECT_TRUE(module.GetHomePath(out));
    EXPECT_EQ(out, L"/home/m/");
    IEnvSettings::DriveList drives;
    module.GetDrives(drives);
    module.GetDrives(drives);
    EXPECT_EQ(drives.size(), 2u);
    EXPECT_FALSE(module.IsElevationNotRequired());
  }

  struct FailCase {
    const char* name;
    std::function<void(const std::string&)> hook;
    std::wstring line;
  };
  const FailCase cases[] = {
      {"standard exception", [](const std::string&) { throw std::runtime_error("x"); },
       L"EnvSettingsModule create exception: x"},
      {"other exception", [](const std::string&) { throw 7; }, L"EnvSettingsModule create unhandled exception"},
  };
  for (const FailCase& c : cases) {
    platform_utils::SetCreationHookForTesting(c.hook);
    platform_utils::LogCapture capture;
    EnvSettingsModule module(nullptr, "EnvSettingsModule");
    platform_utils::SetCreationHookForTesting(nullptr);
    EXPECT_FALSE(module.HasImplementation()) << c.name;
    ASSERT_EQ(capture.lines.size(), 1u) << c.name;
    EXPECT_EQ(capture.lines[0].level, platform_utils::LogLevel::kError);
    EXPECT_EQ(capture.lines[0].message, c.line);
    EXPECT_EQ(capture.lines[0].signature.rfind("EnvSettingsModule::EnvSettingsModule(", 0), 0u);
    std::wstring out = L"kept";
    EXPECT_FALSE(module.GetDesktopPath(out));
    EXPECT_FALSE(module.GetHomePath(out));
    EXPECT_FALSE(module.GetCurrentExePath(out));
    EXPECT_EQ(out, L"kept");
    IEnvSettings::DriveList drives;
    EXPECT_FALSE(module.GetDrives(drives));
    EXPECT_TRUE(drives.empty());
    EXPECT_EQ(module.GetServerHost(), "");
    EXPECT_EQ(module.PlatformText(), L"");
  }
}

}  // namespace
