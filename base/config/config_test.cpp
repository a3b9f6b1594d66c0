#include "base/config/config.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/config/config_test_support.h"

namespace vuri {
namespace {

using Store = testing_support::ConfigFixture;
using Keys = std::set<std::wstring>;

ConfigParamMap OneParam(const std::wstring& key, const std::wstring& value, CloudConfigType kind) {
  ConfigParamMap map;
  map.emplace(key, std::make_tuple(value, kind));
  return map;
}

TEST_F(Store, FirstSetIsReadBackCountedAndNotifiedWithoutChangeLine) {
  Config& config = Config::Instance();
  EXPECT_TRUE(config.IsEmpty());
  const std::int64_t revision = config.GetRevision();
  std::vector<Keys> calls;
  config.AddCallBack(L"all", {}, [&calls](const Keys& keys) { calls.push_back(keys); });

  EXPECT_TRUE(config.Set(L"A.b", L"1"));
  EXPECT_EQ(L"1", config.Get(L"A.b"));
  EXPECT_EQ(L"1", config.Get<std::wstring>(L"A.b", L"x"));
  EXPECT_EQ(L"x", config.Get<std::wstring>(L"A.c", L"x"));
  EXPECT_EQ(L"", config.Get(StringView(L"A.c")));
  EXPECT_TRUE(config.IsSet(L"A.b"));
  EXPECT_FALSE(config.IsSet(L"A.B")) << "keys are case-sensitive";
  EXPECT_FALSE(config.IsEmpty());
  EXPECT_EQ(revision + 1, config.GetRevision());
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(Keys{L"A.b"}, calls[0]);
  EXPECT_TRUE(Lines().empty()) << "first load writes no change line";
  config.DelCallBack(L"all");
}

TEST_F(Store, ChangeLinesCountOnlyRealChanges) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"A.b", L"1"));
  const std::wstring hash = config.GetImpl()->StoredHash();
  const std::int64_t revision = config.GetRevision();
  int calls = 0;
  config.AddCallBack(L"all", {}, [&calls](const Keys&) { ++calls; });

  ASSERT_TRUE(config.Set(L"A.b", L"1"));
  EXPECT_EQ(revision, config.GetRevision());
  EXPECT_EQ(0, calls);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(hash, config.GetImpl()->StoredHash());

  ASSERT_TRUE(config.Set(L"A.b", L"2"));
  EXPECT_EQ(revision + 1, config.GetRevision());
  EXPECT_EQ(1, calls);
  const auto lines = Lines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(3, lines[0].first);
  EXPECT_EQ(L"The parameter value \"A.b\" is changed, new value is \"2\"", lines[0].second);
  EXPECT_NE(hash, config.GetImpl()->StoredHash());

  // A removal is a level-1 line; below its level no line is composed.
  auto copy = config.GetImpl()->CopyCurrentParameters();
  copy->Records().erase(L"A.b");
  copy->Records().emplace(L"Z", std::make_shared<Config::Impl::Parameters::Data>());
  ClearLines();
  max_level_ = 1;
  config.GetImpl()->SetParameters(copy, false);
  const auto after = Lines();
  ASSERT_EQ(1u, after.size());
  EXPECT_EQ(L"The parameter value \"A.b\" is cleared", after[0].second);
  config.DelCallBack(L"all");
}

TEST_F(Store, ChangeLinesHidePasswords) {
  struct Case {
    const char* name;
    CloudConfigType kind;
    std::wstring value;
    std::wstring shown;
  } cases[] = {
      {"password", CloudConfigType::Password, L"s3cr\"et", L"***"},
      {"password table", CloudConfigType::PasswordTable, L"{\"u\": \"pw1\", \"v\":\"pw2\"}",
       L"{\"u\": \"***\", \"v\":\"***\"}"},
      {"plain text", CloudConfigType::String, L"visible", L"visible"},
  };
  ASSERT_TRUE(Config::Instance().Set(L"Start", L"1"));
  for (const Case& c : cases) {
    ClearLines();
    auto map = OneParam(L"S.p", c.value, c.kind);
    ASSERT_TRUE(FillConfig(map, true)) << c.name;
    const auto lines = Lines();
    ASSERT_EQ(1u, lines.size()) << c.name;
    EXPECT_EQ(L"The parameter value \"S.p\" is changed, new value is \"" + c.shown + L"\"",
              lines[0].second)
        << c.name;
    EXPECT_EQ(c.value, Config::Instance().Get(L"S.p")) << c.name << ": the store keeps the text";
  }
}

TEST_F(Store, FillConfigWithoutOverwriteKeepsExistingKeys) {
  ASSERT_TRUE(Config::Instance().Set(L"K.a", L"old"));
  auto map = OneParam(L"K.a", L"new", CloudConfigType::String);
  map.emplace(L"K.b", std::make_tuple(std::wstring(L"b"), CloudConfigType::String));
  ASSERT_TRUE(FillConfig(map, false));
  EXPECT_EQ(L"old", Config::Instance().Get(L"K.a"));
  EXPECT_EQ(L"b", Config::Instance().Get(L"K.b"));
}

TEST_F(Store, FrozenStoreRefusesWritesUntilUnfrozenByReset) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"F.a", L"1"));
  config.Freeze();
  EXPECT_TRUE(config.IsFreeze());
  EXPECT_FALSE(config.Set(L"F.a", L"2"));
  EXPECT_EQ(L"1", config.Get(L"F.a"));
  config.GetImpl()->SetParameters(config.GetImpl()->CopyCurrentParameters(), true);
  EXPECT_FALSE(config.IsFreeze());
  EXPECT_TRUE(config.Set(L"F.a", L"2"));
  EXPECT_EQ(L"2", config.Get(L"F.a"));
}

TEST_F(Store, GetOrThrowNamesTheMissingKey) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"Есть.Параметр", L"значение"));
  EXPECT_EQ(L"значение", config.GetOrThrow(L"Есть.Параметр"));
  try {
    config.GetOrThrow(L"Нет.Параметра");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(-1, e.ErrorCode());
    EXPECT_EQ(L"Не задан параметр \"Нет.Параметра\"", e.ErrorMessage());
  }
  const auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(L"Не задан параметр \"Нет.Параметра\"", lines.back().second);
}

TEST_F(Store, SubscriptionsGetTheirIntersectionInIdOrder) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"Init", L"1"));
  std::vector<std::pair<std::wstring, Keys>> calls;
  auto record = [&calls](const wchar_t* id) {
    return [&calls, id](const Keys& keys) { calls.emplace_back(id, keys); };
  };
  config.AddCallBack(L"b", {L"A", L"B"}, record(L"b"));
  config.AddCallBack(L"a", {L"C"}, record(L"a"));
  config.AddCallBack(L"c", {L"A"}, record(L"c"));
  config.AddCallBack(L"c", {L"A"}, Config::Callback());  // an empty callback changes nothing

  ConfigParamMap map;
  map.emplace(L"B", std::make_tuple(std::wstring(L"1"), CloudConfigType::String));
  map.emplace(L"C", std::make_tuple(std::wstring(L"1"), CloudConfigType::String));
  ASSERT_TRUE(FillConfig(map, true));
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(L"a", calls[0].first);
  EXPECT_EQ(Keys{L"C"}, calls[0].second);
  EXPECT_EQ(L"b", calls[1].first);
  EXPECT_EQ(Keys{L"B"}, calls[1].second);

  // Replacing "c" with a subscription to everything.
  calls.clear();
  config.AddCallBack(L"c", {}, record(L"c"));
  ASSERT_TRUE(config.Set(L"A", L"x"));
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(L"b", calls[0].first);
  EXPECT_EQ(L"c", calls[1].first);
  EXPECT_EQ(Keys{L"A"}, calls[1].second);
  for (const wchar_t* id : {L"a", L"b", L"c"}) {
    config.DelCallBack(id);
  }
}

TEST_F(Store, ThrowingCallbackIsLoggedAndOthersStillRun) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"Init", L"1"));
  int later = 0;
  config.AddCallBack(L"1", {}, [](const Keys&) { throw std::runtime_error("boom"); });
  config.AddCallBack(L"2", {}, [&later](const Keys&) { ++later; });
  ClearLines();
  ASSERT_TRUE(config.Set(L"X", L"1"));
  EXPECT_EQ(1, later);
  std::vector<std::wstring> errors;
  for (const auto& line : Lines()) {
    if (line.first == config_log::kError) {
      errors.push_back(line.second);
    }
  }
  EXPECT_EQ(std::vector<std::wstring>{L"Произошла ошибка во время применения параметров конфигурации"},
            errors);
  config.DelCallBack(L"1");
  config.DelCallBack(L"2");
}

TEST_F(Store, SubscriptionDeletedDuringNotificationGetsThisCallOnly) {
  Config& config = Config::Instance();
  int second = 0;
  config.AddCallBack(L"1", {}, [&config](const Keys&) { config.DelCallBack(L"2"); });
  config.AddCallBack(L"2", {}, [&second](const Keys&) { ++second; });
  ASSERT_TRUE(config.Set(L"X", L"1"));
  EXPECT_EQ(1, second);
  ASSERT_TRUE(config.Set(L"X", L"2"));
  EXPECT_EQ(1, second);
  config.DelCallBack(L"1");
}

TEST_F(Store, CallbackMayWriteTheStore) {
  Config& config = Config::Instance();
  config.AddCallBack(L"echo", {L"In"}, [&config](const Keys&) {
    config.Set(L"Out", config.Get(L"In"));
  });
  ASSERT_TRUE(config.Set(L"In", L"7"));
  EXPECT_EQ(L"7", config.Get(L"Out"));
  config.DelCallBack(L"echo");
}

TEST_F(Store, LastLoadFollowsTheServiceKey) {
  Config own;
  EXPECT_FALSE(own.LastLoad().IsValid()) << "before any installation";
  own.GetImpl()->SetParameters(std::make_shared<Config::Impl::Parameters>(), false);
  EXPECT_EQ(DateTime(1900, 1, 1), own.LastLoad());

  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"__кову__актуальность_конфигурации", L"2024-03-05 10:20:30"));
  EXPECT_EQ(DateTime(2024, 3, 5, 10, 20, 30), config.LastLoad());
  ASSERT_TRUE(config.Set(L"__кову__актуальность_конфигурации", L"не дата"));
  EXPECT_EQ(DateTime(1900, 1, 1), config.LastLoad());
}

TEST_F(Store, ServiceKeysStayOutOfTheHashButCountAsChanges) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"__кову__актуальность_конфигурации", L"2024-03-05 10:20:30"));
  ASSERT_TRUE(config.Set(L"__кову__последний_изменивший", L"me"));
  EXPECT_EQ(L"", config.GetImpl()->StoredHash());
  const std::int64_t revision = config.GetRevision();
  ASSERT_TRUE(config.Set(L"__кову__последний_изменивший", L"you"));
  EXPECT_EQ(L"", config.GetImpl()->StoredHash());
  EXPECT_EQ(revision + 1, config.GetRevision());
}

TEST_F(Store, VisitSeesOneSnapshotInKeyOrder) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"b", L"2"));
  ASSERT_TRUE(config.Set(L"a", L"1"));
  std::vector<std::wstring> seen;
  config.Visit([&](const std::wstring& key, const std::wstring& text, CloudConfigType kind) {
    seen.push_back(key + L"=" + text);
    EXPECT_EQ(CloudConfigType::Undetermined, kind);
    config.Set(L"c", L"3");
  });
  EXPECT_EQ((std::vector<std::wstring>{L"a=1", L"b=2"}), seen);
  seen.clear();
  config.Visit([&](const std::wstring& key, const std::wstring&, CloudConfigType) {
    seen.push_back(key);
  });
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), seen);
}

TEST(ConfigKinds, CodesAndBits) {
  struct Case {
    int code;
    CloudConfigType kind;
    std::uint64_t bit;
  } cases[] = {
      {0, CloudConfigType::String, 1},          {3, CloudConfigType::Password, 8},
      {4, CloudConfigType::Kind4, 0},           {5, CloudConfigType::Kind5, 16},
      {9, CloudConfigType::Time, 256},          {10, CloudConfigType::String, 1},
      {98, CloudConfigType::String, 1},         {99, CloudConfigType::HashTable, 512},
      {103, CloudConfigType::Cluster, 8192},    {666, CloudConfigType::Undetermined, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.kind, ToCloudConfigType(c.code)) << c.code;
    EXPECT_EQ(c.bit, CloudConfigType2Bit(ToCloudConfigType(c.code))) << c.code;
  }
}

// Writers that run at the same time must not drop each other's keys.
TEST_F(Store, ConcurrentWritersLoseNothing) {
  constexpr int kThreads = 8;
  constexpr int kKeys = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int k = 0; k < kKeys; ++k) {
        Config::Instance().Set(L"W." + std::to_wstring(t) + L"." + std::to_wstring(k), L"v");
        Config::Instance().Get(L"W.0.0");
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  int count = 0;
  Config::Instance().Visit([&count](const std::wstring&, const std::wstring&, CloudConfigType) {
    ++count;
  });
  EXPECT_EQ(kThreads * kKeys, count);
}

}  // namespace
}  // namespace vuri
