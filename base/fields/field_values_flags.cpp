// Field values of three-state flags, flag masks and XML.

#include "base/fields/value_types.h"  // first: see the header

#include <istream>
#include <ostream>

#include "base/fields/field_value_impl.h"
#include "base/fields/field_values.h"
#include "base/fields/flags_mask.h"
#include "base/fields/text_codec.h"
#include "base/fields/tri_flags.h"
#include "base/fields/xml_info.h"
#include "base/strings/stream_read.h"

namespace vuri {
namespace detail {

template <>
TriFlags ParseFieldText(const StringView& text) {
  return ParseTriFlags(text, true);
}

template <>
bool FieldValueLess(const FlagsMask&, const FlagsMask&) {
  ThrowNoComparison();
}

template <>
bool FieldValueLess(const XmlInfo&, const XmlInfo&) {
  ThrowNoComparison();
}

}  // namespace detail

// A null flag value holds the empty flag set and is built already changed.
template <>
FieldValue<TriFlags>::FieldValue(bool read_only)
    : FieldData(Null | Changed | (read_only ? uint32_t{ReadOnly} : 0u)), value_() {}

// Making flags null stores the empty flag set; a value that holds flags
// stays readable.
template <>
void FieldValue<TriFlags>::SetNull() {
  value_.SetWord(0);
  ClearState(Undefined);
  AddState(Changed);
}

// The byte stream's whole rest becomes the text (CP1251); writability is
// always tested first.
template <>
void FieldValue<XmlInfo>::ReadFrom(std::istream& in) {
  BeginWrite();
  std::string bytes;
  ReadAllFromStreamIntoString(in, bytes);
  value_ = detail::DecodeStrict(bytes, Encoding::CP1251);
}

template class FieldValue<TriFlags>;
template class FieldValue<FlagsMask>;
template class FieldValue<XmlInfo>;

}  // namespace vuri
