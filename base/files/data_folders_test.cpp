#include "base/files/data_folders.h"

#include "base/config/config.h"

#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/files/path.h"
#include "base/files/test_folder.h"

namespace vuri {
namespace filesystem {
namespace {

namespace fs = boost::filesystem;
using testing::TestFolder;

std::map<std::wstring, std::wstring>& Settings() {
  static std::map<std::wstring, std::wstring> settings;
  return settings;
}

std::wstring ReadTestSetting(const std::wstring& key) {
  auto it = Settings().find(key);
  return it == Settings().end() ? std::wstring() : it->second;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    had_ = old != nullptr;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

class DataFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings().clear();
    detail::SetSettingReader(&ReadTestSetting);
  }
  void TearDown() override { detail::SetSettingReader(nullptr); }
};

TEST_F(DataFoldersTest, SettingWithVariablesWins) {
  ScopedEnv home("HOME", "/Users/u");
  ScopedEnv data("VURI_DATADIR", "/data");
  Settings()[L"Ядро.Сервер приложений.КаталогДанных"] = L"$HOME/.x";
  EXPECT_EQ(PathStr(ApplicationDataPath()), L"/Users/u/.x");
  Settings()[L"Ядро.Сервер приложений.КаталогДанных"] = L"${HOME}/a b";
  EXPECT_EQ(PathStr(ApplicationDataPath()), L"/Users/u/a b");
}

TEST_F(DataFoldersTest, SettingNeverRunsACommand) {
  TestFolder t;
  const std::wstring marker = PathStr(t / "ran");
  const std::wstring texts[] = {L"$(touch " + marker + L")", L"`touch " + marker + L"`",
                                L"/d/$(touch " + marker + L")/x"};
  for (const auto& text : texts) {
    Settings()[L"Ядро.Сервер приложений.КаталогДанных"] = text;
    EXPECT_THROW(ApplicationDataPath(), Exception) << fs::path(text);
    EXPECT_FALSE(fs::exists(t / "ran")) << fs::path(text);
  }
}

// Without a test reader the data-folder key comes from the configuration.
TEST(DataFoldersConfigTest, BuiltInReaderAsksTheConfiguration) {
  const std::wstring key = L"Ядро.Сервер приложений.КаталогДанных";
  ScopedEnv data("VURI_DATADIR", "/from-env");
  ASSERT_TRUE(Config::Instance().Set(key, L"/from-config/данные"));
  EXPECT_EQ(PathStr(ApplicationDataPath()), L"/from-config/данные");
  ASSERT_TRUE(Config::Instance().Set(key, L""));
  EXPECT_EQ(PathStr(ApplicationDataPath()), L"/from-env");
}

TEST_F(DataFoldersTest, FallbackOrder) {
  ScopedEnv data("VURI_DATADIR", "/data");
  Settings()[L"КаталогЗапуска"] = L"/start";
  EXPECT_EQ(PathStr(ApplicationDataPath()), L"/data");
  {
    ScopedEnv empty("VURI_DATADIR", "");
    EXPECT_EQ(PathStr(ApplicationDataPath()), L"/start");
  }
  {
    ScopedEnv unset("VURI_DATADIR", nullptr);
    EXPECT_EQ(PathStr(ApplicationDataPath()), L"/start");
    Settings().clear();
    EXPECT_EQ(PathStr(ApplicationDataPath()), ExtractCurrentDirectory());
  }
}

TEST_F(DataFoldersTest, VariableBytesAreUsedAsGiven) {
  ScopedEnv data("VURI_DATADIR", "/d/\xD0\x96 $HOME");
  EXPECT_EQ(ApplicationDataPath().string(), "/d/\xD0\x96 $HOME");
}

TEST_F(DataFoldersTest, PersistentFolder) {
  ScopedEnv data("VURI_DATADIR", "/d");
  EXPECT_EQ(PathStr(ApplicationPersistentDataPath()), L"/d/persistent");
  ScopedEnv slash("VURI_DATADIR", "/d/");
  EXPECT_EQ(PathStr(ApplicationPersistentDataPath()), L"/d/persistent");
}

TEST_F(DataFoldersTest, LibraryFolder) {
  const std::wstring folder = ExtractCurrentDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(fs::exists(fs::path(folder) / "libkovu-viz300.so")) << fs::path(folder);
}

TEST_F(DataFoldersTest, TemporaryFolder) {
  TestFolder t;
  {
    ScopedEnv unset("TMPDIR", nullptr);
    EXPECT_EQ(detail::ComputeTemporaryPath(), L"/tmp/");
  }
  {
    ScopedEnv missing("TMPDIR", (t / "none").c_str());
    EXPECT_EQ(detail::ComputeTemporaryPath(), L"/tmp/");
  }
  {
    ScopedEnv existing("TMPDIR", t.path().c_str());
    EXPECT_EQ(detail::ComputeTemporaryPath(), PathStr(t.path()));
    // Kept from the first call of the process: later changes are not seen.
    const std::wstring& first = TemporaryPath();
    const std::wstring value = first;
    ScopedEnv changed("TMPDIR", "/");
    EXPECT_EQ(&TemporaryPath(), &first);
    EXPECT_EQ(TemporaryPath(), value);
  }
}

}  // namespace
}  // namespace filesystem
}  // namespace vuri
