#include "libs/devices-generic/log.h"

#include <gtest/gtest.h>

#include "base/log/fake_log_environment.h"
#include "libs/devices-generic/base_enum.h"

namespace vuri {
namespace devices {
namespace generic {
namespace logging {
namespace {

using vuri::log::testing::LogTestEnvironment;

class LogTest : public ::testing::Test {
 protected:
  struct Line {
    std::wstring text;
    int type;
    int level;
  };
  std::vector<Line> Lines() {
    std::lock_guard<std::mutex> lock(env_.log->mutex);
    std::vector<Line> out;
    for (const auto& e : env_.log->entries) out.push_back({e.message, e.type, e.level});
    return out;
  }
  LogTestEnvironment env_;
};

TEST_F(LogTest, LevelsComposeAndRoute) {
  const struct {
    GenericLogLevel level;
    const wchar_t* line;
    int type;
  } cases[] = {
      {GenericLogLevel::DEBUG, L"DEBUG   <A::B> x", 0},
      {GenericLogLevel::TRACE, L"TRACE   <A::B> x", 0},
      {GenericLogLevel::INFO, L"INFO    <A::B> x", 0},
      {GenericLogLevel::WARNING, L"WARNING <A::B> x", 1},
      {GenericLogLevel::ERR, L"ERROR   <A::B> x", 2},
  };
  for (const auto& c : cases) {
    env_.log->entries.clear();
    Log(c.level, L"x", std::string("A::B"));
    const auto lines = Lines();
    ASSERT_EQ(1u, lines.size()) << c.line;
    EXPECT_EQ(c.line, lines[0].text);
    EXPECT_EQ(c.type, lines[0].type) << c.line;
    EXPECT_EQ(1, lines[0].level) << c.line;
  }
}

TEST_F(LogTest, LowLevelsFollowTheLibraryLevelWarningsAndErrorsDoNot) {
  env_.settings->SetLevel(L"выключен");
  vuri::log::NotifyLogSettingsChanged();
  Log(GenericLogLevel::INFO, L"dropped", std::string("A::B"));
  Log(GenericLogLevel::DEBUG, L"dropped", std::string("A::B"));
  EXPECT_TRUE(Lines().empty());
  env_.settings->SetLevel(L"минимальный");
  vuri::log::NotifyLogSettingsChanged();
  Log(GenericLogLevel::DEBUG, L"kept", std::string("A::B"));
  EXPECT_EQ(1u, Lines().size());
  env_.settings->SetLevel(L"отладочный");
  vuri::log::NotifyLogSettingsChanged();
}

TEST_F(LogTest, MethodTextAndMessageEdges) {
  Log(GenericLogLevel::INFO, L"", std::string("A::B"));
  Log(GenericLogLevel::INFO, L"m", std::string("A\xff::B"));
  Log(GenericLogLevel::INFO, L"m", MethodName("void ns::Klass::Run()"));
  const auto lines = Lines();
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(L"INFO    <A::B> ", lines[0].text);
  EXPECT_EQ(L"INFO    <A.::B> m", lines[1].text);
  EXPECT_EQ(L"INFO    <Klass::Run> m", lines[2].text);
}

TEST_F(LogTest, UnknownLevelWritesOnlyTheTableWarning) {
  Log(static_cast<GenericLogLevel>(7), L"lost", std::string("A::B"));
  Log(static_cast<GenericLogLevel>(-1), L"lost", std::string("A::B"));
  const auto lines = Lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(L"WARNING <BaseEnum::GetDescription> NO DESCRIPTION DEFINED FOR ENUM VALUE \"7\"", lines[0].text);
  EXPECT_EQ(L"WARNING <BaseEnum::GetDescription> NO DESCRIPTION DEFINED FOR ENUM VALUE \"-1\"", lines[1].text);
}

TEST_F(LogTest, MacroNamesTheEnclosingFunction) {
  struct Caller {
    static void Report() { GENERIC_LOG(WARNING, L"disk full"); }
  };
  Caller::Report();
  const auto lines = Lines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(L"WARNING <Caller::Report> disk full", lines[0].text);
}

TEST(SafeCopyTest, CopiesAndNullGivesEmpty) {
  const wchar_t* none = nullptr;
  EXPECT_EQ(L"", SafeCopy(none));
  EXPECT_EQ(L"abc", SafeCopy(L"abc"));
  EXPECT_EQ(L"ab", SafeCopy(StringView(L"abc", 2)));
  EXPECT_EQ(L"xyz", SafeCopy(String(L"xyz")));
}

TEST(LevelTableTest, NamesAndPaddedDescriptions) {
  using Table = lib::BaseEnum<GenericLogLevel, GenericLogLevelAssistant>;
  EXPECT_EQ(L"GenericLogLevel::ERR", Table::GetName(GenericLogLevel::ERR));
  for (int v = 0; v <= 4; ++v) {
    EXPECT_EQ(7u, Table::GetDescription(static_cast<GenericLogLevel>(v)).size()) << v;
  }
  EXPECT_EQ(L"ERROR  ", Table::GetDescription(GenericLogLevel::ERR));
}

}  // namespace
}  // namespace logging
}  // namespace generic
}  // namespace devices
}  // namespace vuri
