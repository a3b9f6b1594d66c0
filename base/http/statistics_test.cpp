#include "base/http/statistics.h"

#include <vector>

#include <gtest/gtest.h>

namespace vuri {
namespace stats {
namespace {

// The shape of a log time stamp: local time, monotonic reading, UTC offset.
struct Stamp {
  DateTime Time;
  std::int64_t Monotonic;
  std::int16_t UtcOffset;
};

TEST(StatisticUnitTest, ConstructorZeroesCodeAndKey) {
  const DateTime when(2026, 12, 13, 15, 20, 7, 250);
  const Stamp stamp{when, 123456789, -180};
  StatisticUnit from_parts(StatisticUnitType::LogMessage, when, 180, 9);
  StatisticUnit from_stamp(StatisticUnitType::LogMessage, stamp, 0);
  struct Case {
    const char* name;
    const StatisticUnit& unit;
    std::int16_t utc_offset;
    std::int64_t value;
  };
  const Case cases[] = {{"parts", from_parts, 180, 9}, {"stamp", from_stamp, -180, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<int>(c.unit.type), 18);
    EXPECT_EQ(c.unit.code, 0);
    EXPECT_EQ(c.unit.key, 0);
    EXPECT_EQ(c.unit.time.Ticks(), when.Ticks());
    EXPECT_EQ(c.unit.utc_offset, c.utc_offset);
    EXPECT_EQ(c.unit.value, c.value);
  }
  from_stamp.code = 5;
  from_stamp.key = 77;
  EXPECT_EQ(from_stamp.code, 5);
  EXPECT_EQ(from_stamp.key, 77);
}

class RecordingStorage : public StatisticStorageTemplate {
 public:
  void AddUnit(const StatisticUnit& unit) override { units.push_back(unit); }
  std::vector<StatisticUnit> units;
};

TEST(StatisticStorageTest, DefaultIgnoresUnitsAndARegisteredStorageReceivesThem) {
  StatisticUnit unit(StatisticUnitType::LogMessage, DateTime(2026, 1, 2), 0, 42);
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
