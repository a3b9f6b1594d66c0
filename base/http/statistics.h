#pragma once

#include <cstdint>

#include "base/export.h"
#include "base/methods/factory.h"

namespace vuri {
namespace log {
struct LogTimestamp;
}  // namespace log

namespace stats {

// Kinds of statistics samples.
enum class StatisticUnitType : std::int32_t {
  LogMessage = 18,  // a warning or an error written to the log
};

// One statistics sample. The time is the local wall-clock time of the sample
// in microseconds since 1970-01-01 00:00 (local), with the UTC offset that was
// in force, in minutes.
struct StatisticUnit {
  StatisticUnit(StatisticUnitType unit_type, std::int64_t local_time_us,
                std::int16_t utc_offset_minutes, std::int64_t unit_value) noexcept
      : type(unit_type),
        code(0),
        key(0),
        time(local_time_us),
        utc_offset(utc_offset_minutes),
        value(unit_value) {}

  // A sample of the time and UTC offset of a log time stamp.
  VURI_EXPORT StatisticUnit(StatisticUnitType unit_type, const log::LogTimestamp& timestamp,
                            std::int64_t unit_value) noexcept;

  StatisticUnitType type;
  std::int32_t code;       // set by the caller after construction
  std::int64_t key;        // set by the caller after construction
  std::int64_t time;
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
