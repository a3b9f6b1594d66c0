// Field values of optional-element arrays: their text and stream forms are
// those of vuri::OptArray; this file adds the array order and sorting.

// GCC 12 at -O2 and above reports the moves of boost::optional elements
// inside std::sort as "may be used uninitialized" (a false positive: only
// engaged elements are read). The warning points into the Boost header, so
// the setting comes before every include.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "base/fields/value_types.h"  // first: see the header

#include "base/datetime/date.h"
#include "base/datetime/date_time.h"
#include "base/datetime/date_time_format.h"
#include "base/datetime/time.h"
#include "base/datetime/time_interval.h"
#include "base/fields/array_order.h"
#include "base/fields/field_value_impl.h"
#include "base/fields/field_values.h"
#include "base/values/decimal.h"

namespace vuri {
namespace detail {

// The text goes straight from the array writer to the caller, without a
// second copy through an output allocator.
#define VURI_ARRAY_FIELD_HOOKS_(E)                                          \
  template <>                                                               \
  std::wstring FieldText(const OptArray<E>& value) {                        \
    return OptArrayText(value);                                             \
  }                                                                         \
  template <>                                                               \
  bool FieldValueLess(const OptArray<E>& a, const OptArray<E>& b) {         \
    return ArrayLess(a, b);                                                 \
  }                                                                         \
  template <>                                                               \
  void SortFieldValue(OptArray<E>& value, bool unique) {                    \
    SortArray(value, unique);                                               \
  }

VURI_ARRAY_FIELD_HOOKS_(short)
VURI_ARRAY_FIELD_HOOKS_(int)
VURI_ARRAY_FIELD_HOOKS_(long long)
VURI_ARRAY_FIELD_HOOKS_(std::wstring)
VURI_ARRAY_FIELD_HOOKS_(boost::uuids::uuid)
VURI_ARRAY_FIELD_HOOKS_(Decimal)
VURI_ARRAY_FIELD_HOOKS_(float)
VURI_ARRAY_FIELD_HOOKS_(double)
VURI_ARRAY_FIELD_HOOKS_(Date)
VURI_ARRAY_FIELD_HOOKS_(Time)
VURI_ARRAY_FIELD_HOOKS_(DateTime)
VURI_ARRAY_FIELD_HOOKS_(TimeInterval)
VURI_ARRAY_FIELD_HOOKS_(bool)

#undef VURI_ARRAY_FIELD_HOOKS_

}  // namespace detail

template class FieldValue<OptArray<short>>;
template class FieldValue<OptArray<int>>;
template class FieldValue<OptArray<long long>>;
template class FieldValue<OptArray<std::wstring>>;
template class FieldValue<OptArray<boost::uuids::uuid>>;
template class FieldValue<OptArray<Decimal>>;
template class FieldValue<OptArray<float>>;
template class FieldValue<OptArray<double>>;
template class FieldValue<OptArray<Date>>;
template class FieldValue<OptArray<Time>>;
template class FieldValue<OptArray<DateTime>>;
template class FieldValue<OptArray<TimeInterval>>;
template class FieldValue<OptArray<bool>>;

}  // namespace vuri
