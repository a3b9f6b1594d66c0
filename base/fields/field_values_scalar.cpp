// Field values of plain numbers, flags of truth, identifiers, texts,
// enumerations, links and the untyped pointer.

#include "base/fields/value_types.h"  // first: see the header

#include <istream>
#include <iterator>
#include <ostream>

#include <boost/uuid/uuid_io.hpp>

#include "base/datetime/uuid.h"
#include "base/fields/enum_link_info.h"
#include "base/fields/field_value_impl.h"
#include "base/fields/field_values.h"
#include "base/fields/text_codec.h"
#include "base/fields/wide_order.h"
#include "base/strings/stream_read.h"

namespace vuri {
namespace detail {

template <>
std::wstring FieldText(const boost::uuids::uuid& value) {
  return UUIDToStringWithHyphen(value);
}

template <>
std::wstring FieldText(const std::wstring& value) {
  return value;
}
template <>
void WriteFieldBytes(std::ostream& out, const std::wstring& value) {
  out << EncodeStrict(value, Encoding::CP1251);
}
template <>
void ReadFieldBytes(std::istream& in, std::wstring& value) {
  std::string bytes;
  ReadAllFromStreamIntoString(in, bytes);
  value = DecodeStrict(bytes, Encoding::CP1251);
}
template <>
void ReadFieldWide(std::wistream& in, std::wstring& value) {
  value.assign(std::istreambuf_iterator<wchar_t>(in), std::istreambuf_iterator<wchar_t>());
}
template <>
bool FieldValueLess(const std::wstring& a, const std::wstring& b) {
  return WideLess(a, b);
}

template <>
bool FieldValueLess(void* const&, void* const&) {
  ThrowNoComparison();
}

}  // namespace detail

// Text is taken literally (field_value.h).
template <>
void FieldValue<std::wstring>::FromString(const StringView& text) {
  BeginWrite();
  value_.assign(text.data(), text.size());  // the field's own storage is reused
}

template <>
FieldValue<std::wstring>::FieldValue(const FieldValue& other)
    : FieldData(0), value_(other.value_.empty() ? std::wstring() : std::wstring(other.value_)) {
  SetState(other.State());
}

template class FieldValue<long long>;
template class FieldValue<double>;
template class FieldValue<bool>;
template class FieldValue<boost::uuids::uuid>;
template class FieldValue<std::wstring>;
template class FieldValue<EnumInfo>;
template class FieldValue<LinkInfo>;
template class FieldValue<void*>;

}  // namespace vuri
