#include "base/http/statistics.h"

#include "base/log/log_record.h"

namespace vuri {
namespace stats {

StatisticUnit::StatisticUnit(StatisticUnitType unit_type, const log::LogTimestamp& timestamp,
                             std::int64_t unit_value) noexcept
    : StatisticUnit(unit_type, timestamp.Time, timestamp.UtcOffset, unit_value) {}

StatisticStorageTemplate::~StatisticStorageTemplate() = default;

void StatisticStorageTemplate::AddUnit(const StatisticUnit&) {}

Factory::AbstractFactory& GetStatisticStorageFactory() {
  static Factory::AbstractFactory factory;
  static Factory::TemplateItem<StatisticStorageTemplate, StatisticStorageTemplate, true>
      default_item(factory);
  return factory;
}

void AddUnit(const StatisticUnit& unit) {
  if (StatisticStorageTemplate* storage =
          Factory::GetInstance<StatisticStorageTemplate>(GetStatisticStorageFactory())) {
    storage->AddUnit(unit);
  }
}

}  // namespace stats
}  // namespace vuri
