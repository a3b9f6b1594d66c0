#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "base/config/config.h"
#include "base/config/config_test_support.h"
#include "base/config/configure_reloader.h"

namespace vuri {
namespace {

using Tracking = testing_support::ConfigFixture;
using Keys = std::set<std::wstring>;

TEST_F(Tracking, NestedTrackersRecordWhileTheyLive) {
  Config& config = Config::Instance();
  config.Get(L"before.any");
  std::unique_ptr<Tracker> outer = config.AddTracker();
  config.Get(L"A");
  std::unique_ptr<Tracker> inner = config.AddTracker();
  config.Get<std::wstring>(L"B", L"");
  std::thread([&config] { config.Get(L"other.thread"); }).join();
  inner.reset();
  config.Get(L"C");
  EXPECT_EQ((Keys{L"A", L"B", L"C"}), outer->Get());
}

TEST_F(Tracking, InnerTrackerSeesOnlyLaterReads) {
  Config& config = Config::Instance();
  std::unique_ptr<Tracker> outer = config.AddTracker();
  config.Get(L"A");
  std::unique_ptr<Tracker> inner = config.AddTracker();
  ASSERT_TRUE(config.Set(L"B", L"1"));
  EXPECT_EQ(L"1", config.GetOrThrow(L"B"));
  // The installation reads the last-load key and the password filters
  // through the tracked path too.
  const std::wstring filters = L"Управление облаком.Параметризация.СкрытиеПаролей";
  EXPECT_EQ((Keys{L"B", L"__кову__актуальность_конфигурации", filters}), inner->Get());
  EXPECT_EQ((Keys{L"A", L"B", L"__кову__актуальность_конфигурации", filters}), outer->Get());
}

TEST_F(Tracking, TrackerOutlivesItsThread) {
  std::unique_ptr<Tracker> tracker;
  std::thread([&tracker] {
    tracker = Config::Instance().AddTracker();
    Config::Instance().Get(L"in.thread");
  }).join();
  EXPECT_EQ(Keys{L"in.thread"}, tracker->Get());
  tracker.reset();  // touches no stack: the thread's stack is gone
}

TEST_F(Tracking, UndescribedParameterWarning) {
  struct Case {
    const wchar_t* key;
    bool warned;
  } cases[] = {
      {L"A.b", false},          {L"C.x", false},          {L"C.x.y", true},
      {L"D", true},             {L"__кову__x", false},    {L"__vuri__x", false},
      {L"clusters.main", false}, {L"Ядро.База данных.Теги", false}, {L"a.b", true},
  };
  Config own;
  own.SetAllowedParameters({L"A.b", L"C"});
  for (const Case& c : cases) {
    ClearLines();
    own.Get(c.key);
    EXPECT_TRUE(Lines().empty()) << "not frozen: " << testing::PrintToString(std::wstring(c.key));
  }
  own.Freeze();
  for (const Case& c : cases) {
    ClearLines();
    own.Get(c.key);
    const auto lines = Lines();
    ASSERT_EQ(c.warned ? 1u : 0u, lines.size()) << testing::PrintToString(std::wstring(c.key));
    if (c.warned) {
      EXPECT_EQ(config_log::kError, lines[0].first);
      EXPECT_EQ(std::wstring(L"Обнаружена попытка обращения к параметру конфигурации \"") + c.key +
                    L"\", не описанному в метаданных загруженных модулей",
                lines[0].second);
    }
  }
  Config no_set;
  no_set.Freeze();
  ClearLines();
  no_set.Get(L"D");
  EXPECT_TRUE(Lines().empty()) << "no allowed set, no warning";
}

TEST_F(Tracking, ReadWhileWarningWritesNoSecondWarning) {
  Config own;
  own.AddToAllowedParameters(L"A");
  own.Freeze();
  int nested = 0;
  std::vector<std::wstring> lines;
  config_log::SetSink(nullptr, [&](int, const std::wstring& text) {
    lines.push_back(text);
    ++nested;
    own.Get(L"Другой");  // a sink that reads configuration
  });
  own.Get(L"Нет");
  EXPECT_EQ(1, nested);
  ASSERT_EQ(1u, lines.size());
}

class Recorder : public ConfigureReloader {
 public:
  void Reload(const Keys& changed) override { calls.push_back(changed); }
  using ConfigureReloader::keys_;
  std::vector<Keys> calls;
};

TEST_F(Tracking, ReloaderReceivesTrackedChanges) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"Init", L"1"));
  Recorder all;
  Recorder one;
  EXPECT_EQ(36u, all.Id().size());
  EXPECT_NE(all.Id(), one.Id());
  all.Subscribe();
  one.Subscribe({L"A"});
  ConfigParamMap map;
  map.emplace(L"A", std::make_tuple(std::wstring(L"1"), CloudConfigType::String));
  map.emplace(L"B", std::make_tuple(std::wstring(L"1"), CloudConfigType::String));
  ASSERT_TRUE(FillConfig(map, true));
  ASSERT_EQ(1u, all.calls.size());
  EXPECT_EQ((Keys{L"A", L"B"}), all.calls[0]);
  ASSERT_EQ(1u, one.calls.size());
  EXPECT_EQ(Keys{L"A"}, one.calls[0]);
}

TEST_F(Tracking, ReloaderLogLines) {
  Recorder reloader;
  reloader.keys_ = {L"Ядро.Логирование.Уровень", L"Б"};
  ClearLines();
  reloader.Subscribe();
  reloader.Update({L"Б"});  // nothing new: no subscription, no line
  reloader.Unsubscribe();
  reloader.Unsubscribe();  // not subscribed: nothing
  Recorder all;
  all.Subscribe();
  all.Unsubscribe();
  const auto lines = Lines();
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(1, lines[0].first);
  EXPECT_EQ(L"#### Tracking changes of following configuration parameters:\nБ\nЯдро.Логирование.Уровень\n",
            lines[0].second);
  EXPECT_EQ(
      L"#### Turning off tracking changes of following configuration parameters:\nБ\nЯдро.Логирование.Уровень\n",
      lines[1].second);
  EXPECT_EQ(L"#### Tracking changes of all configurations paramteres", lines[2].second);
  EXPECT_EQ(L"#### Turning off tracking changes of all configurations paramteres", lines[3].second);
}

TEST_F(Tracking, SilentAndDestroyedReloadersWriteNothing) {
  ASSERT_TRUE(Config::Instance().Set(L"Init", L"1"));
  ClearLines();
  {
    Recorder silent;
    silent.SetSilent(true);
    silent.Subscribe({L"Ядро.Логирование.Уровень"});
    ASSERT_TRUE(Config::Instance().Set(L"Ядро.Логирование.Уровень", L"5"));
    EXPECT_EQ(1u, silent.calls.size());
    silent.Unsubscribe();
    silent.Subscribe();
  }
  {
    Recorder loud;
    loud.Subscribe();
    ClearLines();
  }  // the destructor unsubscribes without a line
  ASSERT_TRUE(Config::Instance().Set(L"Ядро.Логирование.Уровень", L"6"));
  std::vector<std::wstring> texts;
  for (const auto& line : Lines()) {
    if (line.second.rfind(L"####", 0) == 0) {
      texts.push_back(line.second);
    }
  }
  EXPECT_TRUE(texts.empty()) << testing::PrintToString(texts);
}

}  // namespace
}  // namespace vuri
