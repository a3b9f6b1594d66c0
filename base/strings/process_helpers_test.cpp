#include "base/strings/process_helpers.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>

#include "base/datetime/date_time.h"
#include "base/datetime/date_time_delta.h"

namespace vuri {
namespace {

TEST(ProcessHelpersTest, SleepInThePastReturnsAtOnce) {
  const auto before = std::chrono::steady_clock::now();
  SleepUntil(DateTime::Now() - DateTimeDelta(boost::posix_time::seconds(1)));
  SleepFor(DateTimeDelta(boost::posix_time::seconds(-3)));
  SleepFor(DateTimeDelta());
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

TEST(ProcessHelpersTest, NoIcu) { EXPECT_FALSE(icu::IsIcuInitialized()); }

TEST(ProcessHelpersTest, UserNameFromUserDatabase) {
  const passwd* pw = getpwuid(geteuid());
  const auto name = GetOSUserName();
  if (pw && pw->pw_name && pw->pw_name[0]) {
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, std::wstring(pw->pw_name, pw->pw_name + std::strlen(pw->pw_name)));
  }
}

TEST(ProcessHelpersTest, ExecutablePath) {
  const std::wstring path = GetCurrentExecutablePath();
  const std::string expected = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(path, std::wstring(expected.begin(), expected.end()));
}

}  // namespace
}  // namespace vuri

namespace vuri {
namespace {

// Runs ExecutablePath again in a copy of this program whose path is longer
// than 255 bytes: the path must come back whole.
TEST(ProcessHelpersTest, LongExecutablePathComesBackWhole) {
  if (std::getenv("KOVU_LONG_EXE_CHILD")) GTEST_SKIP() << "child run";
  namespace fs = std::filesystem;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  fs::path dir = self.parent_path() / ("long_exe_" + std::to_string(getpid()));
  const fs::path root = dir;
  for (int i = 0; i < 3; ++i) dir /= std::string(100, static_cast<char>('a' + i));
  fs::create_directories(dir);
  const fs::path copy = dir / "child";
  std::error_code ec;
  fs::create_hard_link(self, copy, ec);
  if (ec) fs::copy_file(self, copy);
  ASSERT_GT(copy.string().size(), 300u);
  const std::string command = "KOVU_LONG_EXE_CHILD=1 '" + copy.string() +
                              "' --gtest_filter=ProcessHelpersTest.ExecutablePath > /dev/null 2>&1";
  const int rc = std::system(command.c_str());
  fs::remove_all(root);
  EXPECT_EQ(rc, 0) << command;
}

}  // namespace
}  // namespace vuri
