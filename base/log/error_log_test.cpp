#include "base/log/error_log.h"

#include <cerrno>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/codecs/throw_helpers.h"
#include "base/log/fake_log_environment.h"

namespace vuri {
namespace {

using log::testing::LogTestEnvironment;

class ErrorLogTest : public ::testing::Test {
 protected:
  ErrorLogTest() : env_(), pipeline_(std::make_shared<log::Pipeline>(
                               std::make_unique<log::testing::CapturingSink>(env_.log, true))) {
    log::Logger::Instance().SetGlobalPipeline(pipeline_, true);
  }
  log::LogRecord& Last() { return env_.log->records.back(); }
  LogTestEnvironment env_;
  std::shared_ptr<log::Pipeline> pipeline_;
};

TEST_F(ErrorLogTest, RecordSettingsPerFunction) {
  ErrorMsg(L"e");
  ASSERT_EQ(1u, env_.log->records.size());
  EXPECT_EQ(2, Last().MessageType());
  EXPECT_EQ(1, Last().GetLogLevel());
  EXPECT_FALSE(Last().IsFatalError());
  ErrorUserMsg(L"e2", L"for the user");
  EXPECT_EQ(L"for the user", Last().UserMessage().to_string());
  FatalErrorMsg(L"fatal");
  EXPECT_TRUE(Last().IsFatalError());
  WarningMsg(L"w");
  EXPECT_EQ(1, Last().MessageType());
  LogStartMsg(L"start");
  EXPECT_EQ(36, Last().LogRecordType());
  EXPECT_EQ(3, Last().GetLogLevel());
  LogFinishMsg(L"finish", boost::none);
  EXPECT_EQ(37, Last().LogRecordType());
  EXPECT_FALSE(Last().ExecPeriod());
  LogFinishMsg(logging::kLogMinimal, L"finish", 1500);
  ASSERT_TRUE(Last().ExecPeriod());
  EXPECT_EQ(1500, Last().ExecPeriod()->Milliseconds);
  EXPECT_EQ(0, Last().ExecPeriod()->Monotonic);
  detail::WriteExceptionErrorMessage("\xd0\x9e\xd0\xba \xff");
  EXPECT_EQ(L"Ок \xFFFD", Last().Message().to_string());
}

TEST_F(ErrorLogTest, ThrowHelpersLogBeforeThrowing) {
  try {
    detail::ThrowError(L"internal failure");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(INTERNAL_SERVER_ERROR_MSG, e.ErrorUserMessage());
  }
  ASSERT_FALSE(env_.log->records.empty());
  EXPECT_EQ(L"internal failure", Last().Message().to_string());
  EXPECT_EQ(2, Last().MessageType());
}

TEST_F(ErrorLogTest, ThrowFormattedErrorLogsTheTextThenThrowsIt) {
  const struct {
    const char* name;
    std::function<void()> raise;
    int code;
    std::wstring message;
  } cases[] = {
      {"view and text",
       [] { detail::ThrowFormattedError(L"Файл %1%: %2%", StringView(L"a.txt"), std::wstring(L"нет доступа")); },
       -1, L"Файл a.txt: нет доступа"},
      {"view and two numbers",
       [] { detail::ThrowFormattedError(17, L"%1% (%2% из %3%)", StringView(L"чтение"), 5ul, 10ul); }, 17,
       L"чтение (5 из 10)"},
      {"number and text", [] { detail::ThrowFormattedError(L"%2% #%1%", 3ul, std::wstring(L"шаг")); }, -1,
       L"шаг #3"},
  };
  for (const auto& c : cases) {
    env_.log->records.clear();
    try {
      c.raise();
      ADD_FAILURE() << c.name << ": nothing thrown";
    } catch (const Exception& e) {
      EXPECT_EQ(c.code, e.ErrorCode()) << c.name;
      EXPECT_EQ(c.message, e.ErrorMessage()) << c.name;
      EXPECT_EQ(INTERNAL_SERVER_ERROR_MSG, e.ErrorUserMessage()) << c.name;
    }
    ASSERT_EQ(1u, env_.log->records.size()) << c.name;
    EXPECT_EQ(c.message, Last().Message().to_string()) << c.name;
    EXPECT_EQ(log::kMessageError, Last().MessageType()) << c.name;
    EXPECT_EQ(logging::kLogMinimal, Last().GetLogLevel()) << c.name;
  }
  // A template that cannot be rendered still throws.
  EXPECT_THROW(detail::ThrowFormattedError(L"%1% %2%", 1), Exception);
}

TEST_F(ErrorLogTest, SysErrorJoinsTheSystemText) {
  errno = ENOENT;
  SysErrorMsg(L"open failed: ");
  EXPECT_EQ(L"open failed: No such file or directory", Last().Message().to_string());
  errno = 0;
  try {
    SysError(L"plain");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(L"plain", e.ErrorMessage());
    EXPECT_EQ(-1, e.ErrorCode());
  }
  EXPECT_TRUE(GetSysErrorMsg().empty());
}

TEST_F(ErrorLogTest, AlarmListIdsOrderAndFailures) {
  AlarmList& alarms = AlarmList::Instance();
  std::vector<std::string> calls;
  const auto a = alarms.Subscribe([&](const std::wstring&) { calls.push_back("a"); });
  const auto b = alarms.Subscribe([&](const std::wstring&) { calls.push_back("b"); });
  const auto c = alarms.Subscribe([&](const std::wstring&) {
    calls.push_back("c");
    throw std::runtime_error("\xd1\x81\xd0\xb1\xd0\xbe\xd0\xb9");
  });
  const auto d = alarms.Subscribe([&](const std::wstring& text) {
    calls.push_back("d");
    FatalErrorMsg(L"nested " + text);
  });
  EXPECT_EQ(a + 1, b);
  alarms.Unsubscribe(b);
  alarms.Unsubscribe(999999);
  env_.settings->SetLevel(L"выключен");
  log::NotifyLogSettingsChanged();
  FatalErrorMsg(L"boom");
  EXPECT_EQ((std::vector<std::string>{"a", "c", "d"}), calls);
  env_.settings->SetLevel(L"отладочный");
  log::NotifyLogSettingsChanged();
  calls.clear();
  env_.log->records.clear();
  FatalErrorMsg(L"boom");
  EXPECT_EQ((std::vector<std::string>{"a", "c", "d"}), calls);
  std::vector<std::wstring> messages;
  for (auto& r : env_.log->records) messages.push_back(r.Message().to_string());
  EXPECT_EQ((std::vector<std::wstring>{L"сбой", L"nested boom", L"boom"}), messages);
  const auto e = alarms.Subscribe(AlarmList::Subscriber());
  EXPECT_EQ(d + 1, e);
  for (auto id : {a, c, d, e}) alarms.Unsubscribe(id);
}

}  // namespace
}  // namespace vuri
