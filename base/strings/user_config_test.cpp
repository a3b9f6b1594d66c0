#include "base/strings/user_config.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace vuri {
namespace {

namespace fs = std::filesystem;

class UserConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kovu_user_config_XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::string folder_;
};

TEST_F(UserConfigTest, ReadsTheFileAndHoldsItsLock) {
  const std::string file = folder_ + "/user-config.ini";
  std::ofstream(file) << "[view]\nzoom=150\n";
  const std::wstring path(file.begin(), file.end());
  {
    UserConfig config(path);
    EXPECT_EQ(path, config.path);
    EXPECT_EQ(150, config.ini.ValueInt(L"view.zoom"));
    EXPECT_FALSE(NamedMutex::TryLock(path)) << "the file's lock must be held while the object lives";
  }
  EXPECT_TRUE(NamedMutex::TryLock(path)) << "the lock is released with the object";
}

TEST_F(UserConfigTest, DefaultPathIsInTheApplicationDataFolder) {
  const char* saved = ::getenv("VURI_DATADIR");
  const std::string saved_value = saved ? saved : "";
  ::setenv("VURI_DATADIR", folder_.c_str(), 1);
  {
    UserConfig config;
    const std::string expected = folder_ + "/user-config.ini";
    EXPECT_EQ(std::wstring(expected.begin(), expected.end()), config.path);
  }
  if (saved) {
    ::setenv("VURI_DATADIR", saved_value.c_str(), 1);
  } else {
    ::unsetenv("VURI_DATADIR");
  }
}

}  // namespace
}  // namespace vuri
