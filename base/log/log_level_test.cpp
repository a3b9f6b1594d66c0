#include "base/log/log_level.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/codecs/exception.h"
#include "base/config/config.h"
#include "base/log/fake_log_environment.h"
#include "base/log/log_record.h"
#include "base/log/logger.h"

namespace vuri {
namespace log {
namespace {

using logging::LogLevel;

TEST(LogLevelParseTest, NamesTrimmedAndCaseInsensitive) {
  struct Case {
    const wchar_t* name;
    const wchar_t* text;
    bool ok;
    LogLevel level;
  } cases[] = {
      {L"off", L"выключен", true, logging::kLogOff},
      {L"minimal", L"минимальный", true, logging::kLogMinimal},
      {L"standard", L"стандартный", true, logging::kLogStandard},
      {L"extended upper with blanks", L"  РАСШИРЕННЫЙ \t", true, logging::kLogExtended},
      {L"debug", L"Отладочный", true, logging::kLogDebug},
      {L"english", L"debug", false, logging::kLogDebug},
      {L"empty", L"", false, logging::kLogDebug},
  };
  for (const auto& c : cases) {
    LogLevel level = logging::kLogDebug;
    EXPECT_EQ(c.ok, logging::TryLogLevelParse(c.text, level)) << c.name;
    EXPECT_EQ(c.level, level) << c.name;
  }
}

TEST(LogLevelParseTest, UnknownNameThrows) {
  try {
    logging::LogLevelParse(L"x");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Ошибка разбора уровня логирования", e.ErrorMessage());
  }
}

TEST(ConfiguredLevelTest, FollowsSettings) {
  testing::LogTestEnvironment env;
  struct Case {
    const wchar_t* text;
    LogLevel level;
  } cases[] = {{L"", logging::kLogStandard},
               {L"nonsense", logging::kLogStandard},
               {L"выключен", logging::kLogOff},
               {L"отладочный", logging::kLogDebug},
               {L"минимальный", logging::kLogMinimal}};
  for (const auto& c : cases) {
    env.settings->SetLevel(c.text);
    NotifyLogSettingsChanged();
    EXPECT_EQ(c.level, logging::Logger::Level()) << c.text;
    for (int l = 0; l <= 4; ++l) {
      const bool expected = l != 0 && l <= c.level;
      EXPECT_EQ(expected, LogRecord::CheckLevel(static_cast<LogLevel>(l))) << c.text << " level " << l;
      EXPECT_EQ(expected, !LogRecord(static_cast<LogLevel>(l)).IsEmpty()) << c.text << " level " << l;
    }
  }
}

// A checker that makes every record of one thread context whatever the
// configured level says.
class EverythingChecker final : public detail::ILogLevelChecker {
 public:
  bool IsLevelEnabled(LogLevel level, const ThreadContext* context) const override {
    saw_context = context != nullptr;
    return level != logging::kLogOff;
  }
  void OnLogMessage(LogRecord&) const override {}
  mutable bool saw_context = false;
};

// The quick test in front of the level check must step aside while another
// checker is registered, and come back when it goes.
TEST(ConfiguredLevelTest, ReplacedCheckerDecidesAboveTheConfiguredLevel) {
  testing::LogTestEnvironment env;
  env.settings->SetLevel(L"минимальный");
  NotifyLogSettingsChanged();
  EXPECT_TRUE(detail::IsLevelSurelyOff(logging::kLogDebug));
  EXPECT_FALSE(LogRecord::CheckLevel(logging::kLogDebug));
  {
    Factory::TemplateItem<detail::ILogLevelChecker, EverythingChecker, true> item(
        detail::GetLogLevelCheckerFactory());
    EXPECT_FALSE(detail::IsLevelSurelyOff(logging::kLogDebug));
    EXPECT_TRUE(LogRecord::CheckLevel(logging::kLogDebug));
    EXPECT_TRUE(item.Object().saw_context) << "a replaced checker gets the thread context";
    LogConcat(logging::kLogDebug, L"made by the replaced checker");
    EXPECT_EQ((std::vector<std::wstring>{L"made by the replaced checker"}), env.log->Messages());
  }
  EXPECT_TRUE(detail::IsLevelSurelyOff(logging::kLogDebug));
  EXPECT_FALSE(LogRecord::CheckLevel(logging::kLogDebug));
  EXPECT_FALSE(detail::IsLevelSurelyOff(logging::kLogMinimal));
  EXPECT_TRUE(LogRecord::CheckLevel(logging::kLogMinimal));
}

// With the default settings the level comes from the configuration store and
// follows changes of its key without being told.
TEST(ConfiguredLevelTest, FollowsTheConfigurationKey) {
  SetLogSettings(nullptr);
  Config& config = Config::Instance();
  const std::wstring key = kLevelKey;
  const bool was_set = config.IsSet(key);
  const std::wstring before = config.Get(key);
  logging::Logger::Level();
  struct Case {
    const wchar_t* text;
    LogLevel level;
  } cases[] = {{L"отладочный", logging::kLogDebug},
               {L"выключен", logging::kLogOff},
               {L"не уровень", logging::kLogStandard},
               {L"Минимальный", logging::kLogMinimal}};
  for (const auto& c : cases) {
    ASSERT_TRUE(config.Set(key, c.text));
    EXPECT_EQ(c.level, logging::Logger::Level()) << c.text;
    EXPECT_EQ(c.level >= logging::kLogDebug, LogRecord::CheckLevel(logging::kLogDebug)) << c.text;
  }
  config.Set(key, was_set ? before : std::wstring(L"стандартный"));
  EXPECT_EQ(logging::kLogStandard, logging::Logger::Level());
}

TEST(LogSettingsTest, DefaultSourceReadsTheConfiguration) {
  SetLogSettings(nullptr);
  Config& config = Config::Instance();
  const std::shared_ptr<const LogSettings> settings = CurrentLogSettings();
  struct Case {
    const wchar_t* key;
    const wchar_t* text;
    std::function<long long()> read;
    long long expected;
  } cases[] = {
      {L"Ядро.Логирование.РазмерБуфераФайловыхЛогов", L" 64 ", [&] { return settings->FileLogBufferSize(); }, 64},
      {L"Ядро.Логирование.РазмерБуфераФайловыхЛогов", L"много", [&] { return settings->FileLogBufferSize(); },
       5120},
      {L"Ядро.Логирование.ХранениеФайловыхЛогов", L"9", [&] { return settings->FileLogKeepDays(); }, 9},
      {L"Ядро.Логирование.ЧастейФайловыхЛоговВДень", L"99999999999", [&] { return settings->FileLogPartsPerDay(); },
       20},
      {L"Ядро.Логирование.АсинхроннаяЗаписьФайловыхЛогов", L"TRUE", [&] { return settings->AsyncFileLogs(); }, 1},
      {L"Ядро.Логирование.АсинхроннаяЗаписьФайловыхЛогов", L"может быть",
       [&] { return settings->AsyncFileLogs(); }, 0},
  };
  for (const auto& c : cases) {
    const bool was_set = config.IsSet(c.key);
    const std::wstring before = config.Get(std::wstring(c.key));
    ASSERT_TRUE(config.Set(c.key, c.text));
    EXPECT_EQ(c.expected, c.read()) << c.key << L" = " << c.text;
    config.Set(c.key, was_set ? before : std::wstring());
  }
}

TEST(ConfiguredLevelTest, CounterCountsUp) {
  const auto first = logging::ContinuoslyIncreasingCounterValue();
  EXPECT_GE(first, 1u);
  EXPECT_EQ(first + 1, logging::ContinuoslyIncreasingCounterValue());
}

TEST(ConfiguredLevelTest, RdtscPacksSecondsAndNanoseconds) {
  testing::LogTestEnvironment env;
  env.clock.SetMonotonic((5LL << 32) | 123);
  EXPECT_EQ((5LL << 32) | 123, logging::Rdtsc());
  SetLogClock(nullptr);
  const std::int64_t a = logging::Rdtsc();
  const std::int64_t b = logging::Rdtsc();
  EXPECT_NE(0, a);
  EXPECT_LE(a, b);
  EXPECT_LT(static_cast<std::uint32_t>(a & 0xFFFFFFFF), 1000000000u);
}

}  // namespace
}  // namespace log
}  // namespace vuri
