#include "base/methods/dynamic_converter_registry.h"

#include <map>
#include <mutex>
#include <utility>

namespace vuri {
namespace detail {
namespace {

// The registry's shared state. Members go in reverse order at exit: the
// factories first, the mutex after them.
struct RegistryState {
  std::mutex mutex;
  std::multimap<TypeIndex, std::unique_ptr<DynamicConverterFactory>> converters;
};

RegistryState& State() {
  static RegistryState state;
  return state;
}

}  // namespace

AbstractDynamicConverter::~AbstractDynamicConverter() = default;
void AbstractDynamicConverter::_VtblAnchor() const {}

DynamicConverterFactory::~DynamicConverterFactory() = default;
void DynamicConverterFactory::_VtblAnchor() const {}

DynamicConverterRegistry& DynamicConverterRegistry::Instance() {
  static DynamicConverterRegistry registry;
  return registry;
}

void DynamicConverterRegistry::RegisterConverter(const TypeIndex& target,
                                                 std::unique_ptr<DynamicConverterFactory> factory) {
  RegistryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // A multimap inserts at the upper end of the run of equal keys, so one
  // target's factories stay in registration order.
  state.converters.emplace(target, std::move(factory));
}

bool DynamicConverterRegistry::TryApplyConverter(const TypeIndex& target, IParam& param) const {
  RegistryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto run = state.converters.equal_range(target);
  for (auto it = run.first; it != run.second; ++it) {
    if (std::unique_ptr<AbstractDynamicConverter> converter = it->second->TryCreate(param)) {
      param.InstallConverter(std::move(converter));
      return true;
    }
  }
  return false;
}

}  // namespace detail
}  // namespace vuri
