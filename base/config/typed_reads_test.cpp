#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/config/config.h"
#include "base/config/config_test_support.h"

namespace vuri {
namespace {

using Reads = testing_support::ConfigFixture;
using Keys = std::set<std::wstring>;

const wchar_t kLogDays[] = L"Ядро.Логирование.ХранениеФайловыхЛогов";

template <class F>
std::wstring MessageOf(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"(no exception)";
}

TEST_F(Reads, MissingParameter) {
  Config& config = Config::Instance();
  EXPECT_EQ(5, config.Get<int>(kLogDays, 5));
  EXPECT_FALSE(config.TryGet<int>(kLogDays));
  EXPECT_EQ(L"Не задан параметр \"Ядро.Логирование.ХранениеФайловыхЛогов\"",
            MessageOf([&] { config.GetOrThrow<int>(kLogDays); }));
  EXPECT_TRUE(config.GetBool(L"Нет", true));
}

TEST_F(Reads, IntRange) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"Big", L"3000000000"));
  const std::wstring range = L"Значение 3000000000 параметра \"Big\" выходит за пределы допустимых значений!";
  EXPECT_EQ(range, MessageOf([&] { config.Get<int>(L"Big", 1); }));
  EXPECT_EQ(range, MessageOf([&] { config.TryGet<int>(L"Big"); }));
  EXPECT_EQ(range, MessageOf([&] { config.GetOrThrow<int>(L"Big"); }));
  EXPECT_EQ(3000000000LL, config.Get<long long>(L"Big", 0));
  EXPECT_EQ(Lines().back().second, range) << "logged before it is thrown";
  // The default is never range-checked, only a value read.
  EXPECT_EQ(-7, config.Get<int>(L"Absent", -7));
}

TEST_F(Reads, MismatchWarnsOnceAndHidesPasswords) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"Flag", L"maybe"));
  ClearLines();
  EXPECT_TRUE(config.Get<bool>(L"Flag", true));
  auto lines = Lines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(config_log::kWarning, lines[0].first);
  EXPECT_EQ(L" Запрашиваемый тип параметра(Flag) не соответствует исходному(maybe), возвращено значение "
            L"по умолчанию ",
            lines[0].second);
  EXPECT_FALSE(config.TryGet<bool>(L"Flag"));
  EXPECT_EQ(L"Параметр \"Flag\" не соответствует запрашиваемому типу данных",
            MessageOf([&] { config.GetOrThrow<bool>(L"Flag"); }));

  ConfigParamMap map;
  map.emplace(L"Secret", std::make_tuple(std::wstring(L"hunter2"), CloudConfigType::Password));
  ASSERT_TRUE(FillConfig(map, true));
  ClearLines();
  EXPECT_EQ(3, config.Get<long long>(L"Secret", 3));
  lines = Lines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(std::wstring::npos, lines[0].second.find(L"hunter2")) << lines[0].second;
  EXPECT_NE(std::wstring::npos, lines[0].second.find(L"(***)")) << lines[0].second;
}

// A mismatch met while the same context writes a mismatch warning (a log
// sink that reads configuration) returns the default without a warning.
TEST_F(Reads, MismatchInsideTheWarningWritesNoSecondWarning) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"A", L"x"));
  ASSERT_TRUE(config.Set(L"B", L"y"));
  int warnings = 0;
  long long inner = 0;
  config_log::SetSink(nullptr, [&](int level, const std::wstring&) {
    if (level == config_log::kWarning && ++warnings == 1) {
      inner = config.Get<long long>(L"B", 9);
    }
  });
  EXPECT_EQ(4, config.Get<long long>(L"A", 4));
  EXPECT_EQ(9, inner);
  EXPECT_EQ(1, warnings);
}

TEST_F(Reads, EveryTypeAndTheClusterName) {
  Config& config = Config::Instance();
  ConfigParamMap map;
  auto put = [&map](const wchar_t* key, const wchar_t* text) {
    map.emplace(key, std::make_tuple(std::wstring(text), CloudConfigType::Undetermined));
  };
  put(L"T.text", L"2.50");
  put(L"T.bool", L"да");
  put(L"T.number", L"2.5");
  put(L"T.time", L"12:30:00");
  put(L"T.date", L"2024-05-01");
  put(L"T.datetime", L"2024-05-01 10:00:00");
  put(L"T.empty", L"");
  put(L"clusters.main", L"[\"b:2\", \"a:1\"]");
  ASSERT_TRUE(FillConfig(map, true));

  EXPECT_EQ(L"2.50", config.Get<std::wstring>(L"T.text", L"")) << "text is returned unchanged";
  EXPECT_DOUBLE_EQ(2.5, config.Get<double>(L"T.number", 0));
  EXPECT_EQ(2, config.Get<long long>(L"T.number", 0));
  EXPECT_TRUE(config.Get<bool>(L"T.bool", false));
  EXPECT_EQ(Time(12, 30, 0), config.GetOrThrow<Time>(L"T.time"));
  EXPECT_EQ(Date(2024, 5, 1), config.GetOrThrow<Date>(L"T.date"));
  EXPECT_EQ(DateTime(2024, 5, 1, 10, 0, 0), config.GetOrThrow<DateTime>(L"T.datetime"));
  EXPECT_EQ(0, config.Get<long long>(L"T.empty", 7)) << "an empty text reads as 0";

  std::unique_ptr<Tracker> tracker = config.AddTracker();
  const ClusterEndpoint expected(StringView(L"[\"a:1\", \"b:2\"]"));
  EXPECT_TRUE(config.Get<ClusterEndpoint>(L"main", ClusterEndpoint()) == expected);
  EXPECT_TRUE(config.GetOrThrow<ClusterEndpoint>(L"clusters.main") == expected);
  EXPECT_EQ(L"Не задан параметр \"clusters.other\"",
            MessageOf([&] { config.GetOrThrow<ClusterEndpoint>(L"other"); }));
  EXPECT_EQ((Keys{L"main", L"clusters.main", L"other"}), tracker->Get())
      << "tracking records the key the caller passed";
}

}  // namespace
}  // namespace vuri
