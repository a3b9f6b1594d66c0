#include "base/config/config_value.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/config/config_test_support.h"

namespace vuri {
namespace {

using LiveValues = testing_support::ConfigFixture;

const wchar_t kLogDays[] = L"Ядро.Логирование.ХранениеФайловыхЛогов";

template <class T>
std::size_t HistoryOf(const Value<T>& value) {
  using Impl = typename Value<T>::template ValueImpl<Option<T>>;
  return static_cast<const Impl*>(value.Impl())->GetOption().HistorySize();
}

TEST_F(LiveValues, FollowChangesAndKeepOldReferences) {
  Config& config = Config::Instance();
  Value<int> days = config.GetValue<int>(kLogDays, 5);
  const int& before = days.Get();
  EXPECT_EQ(5, before);
  ASSERT_TRUE(config.Set(kLogDays, L"7"));
  EXPECT_EQ(7, days.Get());
  EXPECT_EQ(5, before) << "a reference from before the change keeps its value";

  ASSERT_TRUE(config.Set(kLogDays, L"5"));
  EXPECT_EQ(5, days.Get());
  EXPECT_EQ(2u, HistoryOf(days)) << "a value seen before reuses its node";

  ASSERT_TRUE(config.Set(L"Other", L"1"));
  EXPECT_EQ(5, days.Get());
  EXPECT_EQ(2u, HistoryOf(days));

  // A copy holds only the current value and goes its own way.
  Value<int> copy = days;
  EXPECT_EQ(1u, HistoryOf(copy));
  ASSERT_TRUE(config.Set(kLogDays, L"9"));
  EXPECT_EQ(9, copy.Get());
  EXPECT_EQ(9, days.Get());
  EXPECT_EQ(2u, HistoryOf(copy));
  EXPECT_EQ(3u, HistoryOf(days));

  Value<std::wstring> text = config.GetStringValue(L"Absent");
  EXPECT_EQ(L"", text.Get());
}

TEST_F(LiveValues, OrThrowAndRangeErrors) {
  Config& config = Config::Instance();
  try {
    config.GetValueOrThrow<bool>(L"Flag");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Не задан параметр \"Flag\"", e.ErrorMessage());
  }
  ASSERT_TRUE(config.Set(L"Flag", L"true"));
  Value<bool> flag = config.GetValueOrThrow<bool>(L"Flag");
  EXPECT_TRUE(flag.Get());
  auto copy = config.GetImpl()->CopyCurrentParameters();
  copy->Records().erase(L"Flag");
  config.GetImpl()->SetParameters(copy, false);
  EXPECT_FALSE(flag.Get()) << "a removed parameter reads as the default-constructed value";

  ASSERT_TRUE(config.Set(L"Big", L"4294967296"));
  EXPECT_THROW(config.GetValue<int>(L"Big", 1), Exception);
  ASSERT_TRUE(config.Set(L"Big", L"3"));
  Value<int> big = config.GetValue<int>(L"Big", 1);
  EXPECT_EQ(3, big.Get());
  ASSERT_TRUE(config.Set(L"Big", L"4294967296"));
  EXPECT_THROW(big.Get(), Exception) << "the Get that notices the change throws once";
  EXPECT_EQ(3, big.Get());
}

// Readers on several threads while a writer changes the parameter: every
// value read is one the writer stored, and the last one is seen at the end.
TEST_F(LiveValues, ConcurrentReadersAndWriter) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"Live.n", L"0"));
  Value<long long> shared = config.GetValue<long long>(L"Live.n", -1);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      Value<long long> own = config.GetValue<long long>(L"Live.n", -1);
      while (!stop.load()) {
        const long long a = shared.Get();
        const long long b = own.Get();
        if (a < 0 || a > 50 || b < 0 || b > 50) ++bad;
      }
    });
  }
  for (int i = 1; i <= 50; ++i) {
    ASSERT_TRUE(config.Set(L"Live.n", std::to_wstring(i)));
  }
  stop = true;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(0, bad.load());
  EXPECT_EQ(50, shared.Get());
}

}  // namespace
}  // namespace vuri
