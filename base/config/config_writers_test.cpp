// Writers of every kind running at the same time drop none of each other's
// parameters: each holds the store's writer lock from its working copy to the
// installation.
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/config/config_apply.h"
#include "base/config/config_test_support.h"
#include "base/config/ini_loader.h"

namespace vuri {
namespace {

using Writers = testing_support::ConfigFixture;

constexpr int kRounds = 20;

std::wstring Key(int writer, int round) {
  return L"W" + std::to_wstring(writer) + L".k" + std::to_wstring(round);
}

TEST_F(Writers, EveryRoadLosesNothing) {
  std::vector<std::thread> threads;
  threads.emplace_back([] {
    for (int i = 0; i < kRounds; ++i) Config::Instance().Set(Key(0, i), L"1");
  });
  threads.emplace_back([] {
    for (int i = 0; i < kRounds; ++i) {
      ConfigParamMap map;
      map[Key(1, i)] = std::make_tuple(std::wstring(L"2"), CloudConfigType::Number);
      FillConfig(map, true);
    }
  });
  threads.emplace_back([] {
    for (int i = 0; i < kRounds; ++i) {
      ConfigParamMap map;
      map[Key(2, i)] = std::make_tuple(std::wstring(L"x"), CloudConfigType::String);
      ReloadConfig(map, true);
    }
  });
  threads.emplace_back([] {
    for (int i = 0; i < kRounds; ++i) {
      std::istringstream text("[W3]\nk" + std::to_string(i) + "=3\n");
      IniParser parser(text, Encoding::UTF8);
      FillConfig(parser, L"/srv", L"");
    }
  });
  threads.emplace_back([] {
    for (int i = 0; i < kRounds * 4; ++i) Config::Instance().Get<long long>(Key(1, i % kRounds), 0);
  });
  for (auto& thread : threads) thread.join();

  for (int writer = 0; writer < 4; ++writer) {
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_TRUE(Config::Instance().IsSet(Key(writer, i))) << "lost " << Key(writer, i);
    }
  }
}

}  // namespace
}  // namespace vuri
