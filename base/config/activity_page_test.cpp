#include "base/config/activity_page.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/config/config.h"
#include "base/config/config_test_support.h"
#include "base/config/version_check.h"
#include "base/log/fake_log_environment.h"

namespace vuri {
namespace {

using log::testing::LogTestEnvironment;

TEST(VersionCheckTest, MatchingVersionPassesQuietly) {
  LogTestEnvironment env;
  EXPECT_EQ(L"22.4100", version::GetCoreVersion());
  EXPECT_EQ(&version::GetCoreVersion(), &version::GetCoreVersion());
  EXPECT_TRUE(version::CheckDllVer(nullptr, "22.4100"));
  EXPECT_EQ(0u, env.log->Size());
}

TEST(VersionCheckTest, MismatchLogsOneErrorLine) {
  const struct {
    const char* name;
    const char* version;
    const wchar_t* shown;
  } cases[] = {
      {"trailing blank", "22.4100 ", L"22.4100 "},
      {"older", "22.4099", L"22.4099"},
      {"Cyrillic", "версия", L"версия"},
      {"no text", nullptr, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogTestEnvironment env;
    int module = 0;
    EXPECT_FALSE(version::CheckDllVer(&module, c.version));
    const std::vector<std::wstring> expected{std::wstring(L"Не совпадают номера версий файлов \"vuri-viz300\" и "
                                                          L"\"vuri-viz300\": \"") +
                                             c.shown + L"\" != \"22.4100\""};
    EXPECT_EQ(expected, env.log->Messages());
  }
}

TEST(VersionCheckTest, VersionTextThatCannotBeDecodedThrows) {
  LogTestEnvironment env;
  EXPECT_THROW(version::CheckDllVer(nullptr, "22.\xff"), Exception);
}

using ActivityPageTest = testing_support::ConfigFixture;

void FillActivity(ConfigParamMap params) { ASSERT_TRUE(FillConfig(params, true)); }

cloud_stat::BLActivityPage& Page() {
  cloud_stat::BLActivityPage* page = cloud_stat::CurrentBLActivityPage();
  EXPECT_NE(nullptr, page);
  return *page;
}

TEST_F(ActivityPageTest, VersionJoinsNumberBuildAndDate) {
  const struct {
    const char* name;
    ConfigParamMap params;
    const wchar_t* product;
  } cases[] = {
      {"number only", {{L"ВерсияПродукта.НомерВерсии", {L"3.0", CloudConfigType::String}}}, L"3.0"},
      {"all three",
       {{L"ВерсияПродукта.НомерВерсии", {L"22.4100", CloudConfigType::String}},
        {L"ВерсияПродукта.НомерСборки", {L"123", CloudConfigType::String}},
        {L"ВерсияПродукта.ДатаСборки", {L"2022-10-01", CloudConfigType::String}}},
       L"22.4100-123 от 2022-10-01"},
      {"number and date",
       {{L"ВерсияПродукта.НомерВерсии", {L"1", CloudConfigType::String}},
        {L"ВерсияПродукта.ДатаСборки", {L"вчера", CloudConfigType::String}}},
       L"1 от вчера"},
      {"no number",
       {{L"ВерсияПродукта.НомерСборки", {L"123", CloudConfigType::String}},
        {L"ВерсияПродукта.ДатаСборки", {L"2022-10-01", CloudConfigType::String}}},
       L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    FillActivity(c.params);
    EXPECT_EQ(c.product, Page().Version(L"ВерсияПродукта"));
    EXPECT_EQ(L"", Page().Version(L"ВерсияЯдра"));
  }
}

TEST_F(ActivityPageTest, OtherKindsReadNothing) {
  FillActivity({{L"ВерсияПродукта.НомерВерсии", {L"3.0", CloudConfigType::String}},
        {L"Другое.НомерВерсии", {L"1", CloudConfigType::String}}});
  std::unique_ptr<Tracker> tracker = Config::Instance().AddTracker();
  EXPECT_EQ(L"", Page().Version(L"ВерсияПродукта "));
  EXPECT_EQ(L"", Page().Version(L"Другое"));
  EXPECT_EQ(L"", Page().Version(L""));
  EXPECT_TRUE(tracker->Get().empty());
  EXPECT_EQ(L"3.0", Page().Version(L"ВерсияПродукта"));
  EXPECT_EQ(1u, tracker->Get().count(L"ВерсияПродукта.НомерВерсии"));
}

TEST_F(ActivityPageTest, BuiltInPageListsConfiguredVersions) {
  EXPECT_EQ(L"", Page().Header());
  EXPECT_EQ(L"", Page().Params());
  FillActivity({{L"ВерсияЯдра.НомерВерсии", {L"22.4100", CloudConfigType::String}}});
  EXPECT_EQ(L"• Версия ядра: 22.4100<br>", Page().Params());
  FillActivity({{L"ВерсияПродукта.НомерВерсии", {L"5.1", CloudConfigType::String}},
        {L"ВерсияПродукта.НомерСборки", {L"<script>alert(1)</script>", CloudConfigType::String}}});
  EXPECT_EQ(L"• Версия продукта: 5.1-&lt;script&gt;alert(1)&lt;/script&gt;<br>"
            L"• Версия ядра: 22.4100<br>",
            Page().Params());
}

class HostPage final : public cloud_stat::BLActivityPage {
 public:
  std::wstring Header() const override { return L"host"; }
  std::wstring Params() const override { return L""; }
};

TEST_F(ActivityPageTest, LaterRegistrationTakesPrecedenceWhileItLives) {
  cloud_stat::BLActivityPage* built_in = cloud_stat::CurrentBLActivityPage();
  ASSERT_NE(nullptr, built_in);
  {
    Factory::TemplateItem<cloud_stat::BLActivityPage, HostPage, true> item(
        cloud_stat::GetBLActivityPageFactory());
    EXPECT_EQ(&item.Object(), cloud_stat::CurrentBLActivityPage());
    EXPECT_EQ(L"host", Page().Header());
  }
  EXPECT_EQ(built_in, cloud_stat::CurrentBLActivityPage());
}

}  // namespace
}  // namespace vuri
