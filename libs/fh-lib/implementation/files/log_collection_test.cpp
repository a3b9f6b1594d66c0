#include "libs/fh-lib/implementation/files/log_collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/fh-lib/implementation/files/testing/temp_folder.h"

namespace vuri {
namespace farhand {
namespace files {
namespace {

using testing::TempFolder;

TEST(LogCollectionTest, OneEntryPerDayTodayFirstAndTheDaysClamped) {
  TempFolder tmp;
  tmp.Write("logs/client-20260301.log", "1 march");
  tmp.Write("logs/20260227/client.log", "27 feb, a folder");
  tmp.Write("logs/client-20260228.log", "28 feb");
  tmp.Write("logs/old-20250101.log", "old");
  const ::vuri::DateTime now(2026, 3, 1);
  const std::string logs = tmp / "logs";
  struct Case {
    std::int32_t days;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {3, {logs + "/client-20260301.log", logs + "/client-20260228.log", logs + "/20260227"}},
      {1, {logs + "/client-20260301.log"}},
      {0, {}},
      {-4, {}},
      // A huge count is cut to kMaxLogDays: the entry of a year ago is out of reach.
      {2000000000, {logs + "/client-20260301.log", logs + "/client-20260228.log", logs + "/20260227"}},
  };
  for (const auto& c : cases) {
    bool empty = true;
    EXPECT_EQ(CollectLogFiles(logs, now, c.days, &empty), c.expected) << c.days;
    EXPECT_FALSE(empty);
  }
  ASSERT_TRUE(std::filesystem::create_directory(tmp / "none"));
  bool empty = false;
  EXPECT_TRUE(CollectLogFiles(tmp / "none", now, 3, &empty).empty());
  EXPECT_TRUE(empty);
}

TEST(LogCollectionTest, TwoEntriesOfOneDayGiveOne) {
  TempFolder tmp;
  tmp.Write("logs/a-20260301.log", "a");
  tmp.Write("logs/b-20260301.log", "b");
  EXPECT_EQ(CollectLogFiles(tmp / "logs", ::vuri::DateTime(2026, 3, 1), 1).size(), 1u);
}

}  // namespace
}  // namespace files
}  // namespace farhand
}  // namespace vuri
