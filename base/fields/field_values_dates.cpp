// Field values of dates, times, date-times and time intervals.

#include "base/fields/value_types.h"  // first: see the header

#include "base/datetime/date.h"
#include "base/datetime/date_time.h"
#include "base/datetime/date_time_format.h"
#include "base/datetime/time.h"
#include "base/datetime/time_interval.h"
#include "base/fields/field_value_impl.h"
#include "base/fields/field_values.h"

namespace vuri {
namespace detail {

template <>
std::wstring FieldText(const TimeInterval& value) {
  return value.ToString();
}

}  // namespace detail

template class FieldValue<Date>;
template class FieldValue<Time>;
template class FieldValue<DateTime>;
template class FieldValue<TimeInterval>;

}  // namespace vuri
