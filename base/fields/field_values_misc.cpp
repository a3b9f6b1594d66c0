// Field values of money, files, binary data, object identifiers, dynamic
// values and sort lists.

#include "base/fields/value_types.h"  // first: see the header

#include <istream>
#include <ostream>

#include "base/fields/blob_info.h"
#include "base/fields/field_value_impl.h"
#include "base/fields/field_values.h"
#include "base/fields/object_id.h"
#include "base/fields/sort_list.h"
#include "base/values/any_value.h"
#include "base/values/binary.h"
#include "base/values/decimal.h"

namespace vuri {



void Stringify<SortingList>::ToString(const Allocator<wchar_t>& a, const SortingList& list) {
  std::wstring text;
  for (const dbi::ColumnSortParameters& entry : list) {
    if (!text.empty()) text += L", ";
    text += L"{ l:";
    text += entry.l ? L"true" : L"false";
    text += L", n:\"";
    text += entry.n;
    text += L"\", o:";
    text += entry.o ? L"true" : L"false";
    text += L" }";
  }
  a.Write(text);
}

namespace detail {

// Money: zero with two fixed fraction digits.
template <>
Decimal DefaultFieldValue() {
  return Decimal(Decimal::DecimalPrecision(2));
}

template <>
std::wstring FieldText(const BlobInfo&) {
  return L"BLOB";
}
template <>
void ReadFieldBytes(std::istream&, BlobInfo&) {}
template <>
void ReadFieldWide(std::wistream&, BlobInfo&) {}
template <>
bool FieldValueLess(const BlobInfo&, const BlobInfo&) {
  ThrowNoComparison();
}

template <>
void WriteFieldBytes(std::ostream& out, const Binary& value) {
  value.WriteTo(out);
}
template <>
void ReadFieldBytes(std::istream& in, Binary& value) {
  value.ReadFrom(in, 0);
}
template <>
bool FieldValueLess(const Binary&, const Binary&) {
  ThrowNoComparison();
}

template <>
void ReadFieldBytes(std::istream&, SortingList&) {}
template <>
void ReadFieldWide(std::wistream&, SortingList&) {}
template <>
bool FieldValueLess(const SortingList&, const SortingList&) {
  ThrowNoComparison();
}

}  // namespace detail

// Money parses the text into the stored decimal, whose own precision
// applies; its errors pass unchanged (after the write has begun).
template <>
void FieldValue<Decimal>::FromString(const StringView& text) {
  if (text == StringView(L"null", 4)) {
    CheckSetNull();
    SetNull();
    return;
  }
  BeginWrite();
  value_.From(text);
}

template <>
void FieldValue<Binary>::FromString(const StringView&) {
  detail::ThrowFromStringRefused(L"Binary");
}

template <>
void FieldValue<SortingList>::FromString(const StringView&) {
  detail::ThrowFromStringRefused(L"SortingList");
}

template class FieldValue<Decimal>;
template class FieldValue<BlobInfo>;
template class FieldValue<Binary>;
template class FieldValue<ObjectId>;
template class FieldValue<AnyValue>;
template class FieldValue<SortingList>;

}  // namespace vuri
