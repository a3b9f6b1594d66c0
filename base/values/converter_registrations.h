#pragma once

// The dynamic converters that the library files in the converter registry
// while it loads, in this order: the 40 value converters (tables and arrays
// of dynamic values to and from dynamic values, integer arrays of one width
// to and from another, each plain and behind boost::optional,
// std::unique_ptr and std::shared_ptr), then the data consumer that collects
// a streamed result into a file value. Internal to the library.

#include "base/methods/dynamic_converter_registry.h"

namespace vuri {
namespace detail {

// Files the 40 value converters.
void RegisterValueConverters(DynamicConverterRegistry& registry);
// Files the data-consumer converter (target vuri::IDataConsumer).
void RegisterDataConsumerConverter(DynamicConverterRegistry& registry);

}  // namespace detail
}  // namespace vuri
