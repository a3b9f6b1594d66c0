#include "base/codecs/env_vars.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/codecs/codec_exceptions.h"

namespace vuri {
namespace {

// Sets test variables for the life of the fixture and works in a fresh
// folder, so that a command that ran would leave a file behind.
class ExpandEnvVarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kovu_env_vars_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    ASSERT_EQ(getcwd(previous_, sizeof previous_), previous_);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    setenv("KOVU_TEST_DIR", "/data/my folder", 1);
    setenv("KOVU_TEST_QUOTED", "it's \"q\"", 1);
    setenv("KOVU_TEST_CYR", "\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0", 1);
    unsetenv("KOVU_TEST_UNSET");
  }
  void TearDown() override {
    EXPECT_EQ(chdir(previous_), 0);
    std::filesystem::remove_all(folder_);
    unsetenv("KOVU_TEST_DIR");
    unsetenv("KOVU_TEST_QUOTED");
    unsetenv("KOVU_TEST_CYR");
  }

  bool Exists(const char* name) const { return access((folder_ + "/" + name).c_str(), F_OK) == 0; }

  std::string folder_;
  char previous_[4096];
};

TEST_F(ExpandEnvVarsTest, ExpandsNamesAndKeepsEverythingElse) {
  struct Case {
    std::wstring text;
    std::wstring expected;
  } cases[] = {
      {L"$HOME/x", std::wstring(getenv("HOME"), getenv("HOME") + strlen(getenv("HOME"))) + L"/x"},
      {L"${KOVU_TEST_DIR}/logs", L"/data/my folder/logs"},
      {L"$KOVU_TEST_DIR", L"/data/my folder"},
      {L"a   b", L"a   b"},
      {L"'$KOVU_TEST_DIR' \"x\"", L"'/data/my folder' \"x\""},
      {L"$KOVU_TEST_QUOTED", L"it's \"q\""},
      {L"$KOVU_TEST_CYR/Дом", L"Папка/Дом"},
      {L"x$KOVU_TEST_UNSET/y", L"x/y"},
      {L"cost $5 and $", L"cost $5 and $"},
      {L"*.log ~ a|b; c&d", L"*.log ~ a|b; c&d"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandEnvVars(StringView(c.text)), c.expected) << c.text;
  }
  EXPECT_EQ(ExpandEnvVars(StringView(L"")), L"");
}

TEST_F(ExpandEnvVarsTest, RefusesCommandsAndBadTextWithoutRunningAnything) {
  const std::wstring refused[] = {
      L"$(touch made_by_dollar)", L"`touch made_by_backquote`", L"a${KOVU_TEST_DIR",
      L"${1abc}",                 L"${}",                       L"$KOVU_TEST_UNSET",
      L"   ",                     L"$(touch x"};
  for (const std::wstring& text : refused) {
    try {
      ExpandEnvVars(StringView(text));
      ADD_FAILURE() << "no exception for " << text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.ErrorMessage(), L"Unable to perform env vars substitution in string " + text);
      EXPECT_EQ(e.ErrorCode(), -1);
      EXPECT_EQ(e.ErrorUserMessage(), L"");
    }
  }
  EXPECT_FALSE(Exists("made_by_dollar"));
  EXPECT_FALSE(Exists("made_by_backquote"));
  EXPECT_FALSE(Exists("x"));
  EXPECT_THROW(ExpandEnvVars(StringView(L"\xD800")), EncodeException);
}

}  // namespace
}  // namespace vuri
