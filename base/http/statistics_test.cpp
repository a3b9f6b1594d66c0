#include "base/http/statistics.h"

#include <vector>

#include <gtest/gtest.h>

namespace vuri {
namespace stats {
namespace {

TEST(StatisticUnitTest, ConstructorZeroesCodeAndKey) {
  StatisticUnit unit(StatisticUnitType::LogMessage, 1700000000123456, 180, 0);
  EXPECT_EQ(static_cast<int>(unit.type), 18);
  EXPECT_EQ(unit.code, 0);
  EXPECT_EQ(unit.key, 0);
  EXPECT_EQ(unit.time, 1700000000123456);
  EXPECT_EQ(unit.utc_offset, 180);
  EXPECT_EQ(unit.value, 0);
  unit.code = 5;
  unit.key = 77;
  EXPECT_EQ(unit.code, 5);
  EXPECT_EQ(unit.key, 77);
}

class RecordingStorage : public StatisticStorageTemplate {
 public:
  void AddUnit(const StatisticUnit& unit) override { units.push_back(unit); }
  std::vector<StatisticUnit> units;
};

TEST(StatisticStorageTest, DefaultIgnoresUnitsAndARegisteredStorageReceivesThem) {
  StatisticUnit unit(StatisticUnitType::LogMessage, 1, 0, 42);
  // The default storage is installed and takes the unit without effect.
  ASSERT_NE(GetStatisticStorageFactory().Current(), nullptr);
  AddUnit(unit);
  {
    Factory::TemplateItem<StatisticStorageTemplate, RecordingStorage, true> item(
        GetStatisticStorageFactory());
    unit.code = 3;
    AddUnit(unit);
    ASSERT_EQ(item.Object().units.size(), 1u);
    EXPECT_EQ(item.Object().units[0].code, 3);
    EXPECT_EQ(item.Object().units[0].value, 42);
  }
  AddUnit(unit);  // back to the default storage
  EXPECT_NE(GetStatisticStorageFactory().Current(), nullptr);
}

}  // namespace
}  // namespace stats
}  // namespace vuri
