// Field values of paging requests and results (types 53 and 59). Neither
// has a text or a stream form: the text of a readable value is empty, the
// streams write and read nothing, any text but "null" resets the value to
// the default one, and there is no order.

#include "base/fields/value_types.h"  // first: see the header

#include <istream>
#include <ostream>

#include "base/fields/field_value_impl.h"
#include "base/fields/field_values.h"
#include "base/recordsets/navigation.h"
#include "base/recordsets/navigation_result.h"

namespace vuri {
namespace detail {

template <>
std::wstring FieldText(const dbi::Navigation&) {
  return std::wstring();
}
template <>
std::wstring FieldText(const dbi::NavigationResult&) {
  return std::wstring();
}
template <>
void WriteFieldBytes(std::ostream&, const dbi::Navigation&) {}
template <>
void WriteFieldBytes(std::ostream&, const dbi::NavigationResult&) {}
template <>
void ReadFieldBytes(std::istream&, dbi::Navigation&) {}
template <>
void ReadFieldBytes(std::istream&, dbi::NavigationResult&) {}
template <>
void ReadFieldWide(std::wistream&, dbi::Navigation&) {}
template <>
void ReadFieldWide(std::wistream&, dbi::NavigationResult&) {}
template <>
bool FieldValueLess(const dbi::Navigation&, const dbi::Navigation&) {
  ThrowNoComparison();
}
template <>
bool FieldValueLess(const dbi::NavigationResult&, const dbi::NavigationResult&) {
  ThrowNoComparison();
}

}  // namespace detail

template class FieldValue<dbi::Navigation>;
template class FieldValue<dbi::NavigationResult>;

}  // namespace vuri
