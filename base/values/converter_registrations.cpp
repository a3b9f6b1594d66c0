#include "base/values/converter_registrations.h"

namespace vuri {
namespace detail {
namespace {

// Runs while the library loads, before any caller can reach the registry;
// one unit keeps the registration order fixed.
struct BuiltInConverters {
  BuiltInConverters() {
    DynamicConverterRegistry& registry = DynamicConverterRegistry::Instance();
    RegisterValueConverters(registry);
    RegisterDataConsumerConverter(registry);
  }
};

const BuiltInConverters built_in_converters;

}  // namespace
}  // namespace detail
}  // namespace vuri
