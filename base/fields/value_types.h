#pragma once

// The complete value types of the field values, in an order that keeps
// their template instances (FieldValue<T>, FieldValue<OptArray<E>>) visible
// outside the library: GCC gives an instance the visibility its arguments
// had when first seen, and a bare forward declaration under the library's
// hidden default would make it internal. The library's field sources
// include this header before anything else.

#include "base/fields/uuid_type.h"

#include "base/datetime/date.h"
#include "base/datetime/date_time.h"
#include "base/datetime/time.h"
#include "base/datetime/time_interval.h"
#include "base/values/decimal.h"
#include "base/values/binary.h"
#include "base/values/any_value.h"
#include "base/values/opt_array.h"
#include "base/http/rpc_file.h"
#include "base/export.h"

namespace vuri {
// Nested record values are held by shared pointer; their classes are
// declared here with the library's export so that FieldValue of them stays
// visible (see above).
class VURI_EXPORT Record;
class VURI_EXPORT RecordSet;
namespace dbi {
class VURI_EXPORT Navigation;
class VURI_EXPORT NavigationResult;
}  // namespace dbi
}  // namespace vuri
