#pragma once

#include <cstdint>
#include <utility>

#include "base/datetime/date_time.h"
#include "base/export.h"
#include "base/methods/factory.h"

namespace vuri {
namespace stats {

// Kinds of statistics samples.
enum class StatisticUnitType : std::int32_t {
  LogMessage = 18,  // a warning or an error written to the log
};

// One statistics sample: its type, a code and a key that the caller may set
// after construction, the local wall-clock time of the sample with the UTC
// offset (in minutes) in force then, and a value.
struct StatisticUnit {
  StatisticUnit(StatisticUnitType unit_type, const DateTime& local_time,
                std::int16_t utc_offset_minutes, std::int64_t unit_value)
      : type(unit_type),
        code(0),
        key(0),
        time(local_time),
        utc_offset(utc_offset_minutes),
        value(unit_value) {}

  // From a log time stamp: its time and UTC offset.
  template <class Stamp, class = decltype(std::declval<const Stamp&>().UtcOffset),
            class = decltype(std::declval<const Stamp&>().Time)>
  StatisticUnit(StatisticUnitType unit_type, const Stamp& stamp, std::int64_t unit_value)
      : StatisticUnit(unit_type, stamp.Time, static_cast<std::int16_t>(stamp.UtcOffset),
                      unit_value) {}

  StatisticUnitType type;
  std::int32_t code;
  std::int64_t key;
  DateTime time;
  std::int16_t utc_offset;
  std::int64_t value;
};

// The statistics storage, found through GetStatisticStorageFactory(). The
// library's default storage is this class itself, which ignores every unit;
// a host may register a storage of its own.
class VURI_EXPORT StatisticStorageTemplate
    : public Factory::BaseFactoryObject<StatisticStorageTemplate> {
 public:
  ~StatisticStorageTemplate() override;
  virtual void AddUnit(const StatisticUnit& unit);
};

// The factory of the statistics storage; its first use registers the default
// storage.
VURI_EXPORT Factory::AbstractFactory& GetStatisticStorageFactory();

// Passes |unit| to the current statistics storage (none: nothing happens).
VURI_EXPORT void AddUnit(const StatisticUnit& unit);

}  // namespace stats
}  // namespace vuri
