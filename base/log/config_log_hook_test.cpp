#include <gtest/gtest.h>

#include "base/config/config_log.h"
#include "base/log/fake_log_environment.h"

namespace vuri {
namespace {

// The configuration store's own lines arrive in the log: errors and warnings
// always, other lines by the log level.
TEST(ConfigLogHookTest, StoreLinesReachTheLog) {
  log::testing::LogTestEnvironment env;
  env.settings->SetLevel(L"стандартный");
  log::NotifyLogSettingsChanged();
  config_log::ErrorMsg(L"ошибка хранилища");
  config_log::WarningMsg(L"предупреждение хранилища");
  EXPECT_TRUE(config_log::CheckLevel(2));
  config_log::Write(2, L"строка уровня 2");
  EXPECT_FALSE(config_log::CheckLevel(4));
  config_log::Write(4, L"строка уровня 4");

  std::lock_guard<std::mutex> lock(env.log->mutex);
  ASSERT_EQ(3u, env.log->entries.size());
  const auto& e = env.log->entries;
  EXPECT_EQ(L"ошибка хранилища", e[0].message);
  EXPECT_EQ(2, e[0].type);
  EXPECT_EQ(L"предупреждение хранилища", e[1].message);
  EXPECT_EQ(1, e[1].type);
  EXPECT_EQ(L"строка уровня 2", e[2].message);
  EXPECT_EQ(2, e[2].level);
}

}  // namespace
}  // namespace vuri
