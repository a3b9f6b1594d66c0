#include "base/http/statistics.h"

namespace vuri {
namespace stats {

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
