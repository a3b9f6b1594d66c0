#pragma once

// Assignment into the fields of one column of rows (internal to the
// library). A reader of many rows over one format matches the column's field
// type once and then calls these for every cell: each does what the matching
// Field::Assign does for a field of that type, without the type switch; the
// value-object check and the value object's write rules (read-only refusal,
// changed mark) stay. The setters of the number, truth and text columns are
// inline: a reader calls them for every cell.

#include <string>

#include "base/fields/field_value.h"
#include "base/records/field_impl.h"
#include "base/strings/function_view.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace detail {

// A field of type ftInt8 to ftInt64: Assign(long long).
inline void AssignColumnInteger(Field& field, long long value) {
  field.Guard();
  static_cast<FieldValue<long long>&>(*field.Data()).Set(value);
}
// A field of type ftBool: Assign(bool).
inline void AssignColumnBool(Field& field, bool value) {
  field.Guard();
  static_cast<FieldValue<bool>&>(*field.Data()).Set(value);
}
// A field of type ftFloat or ftDouble: Assign(StringView).
inline void AssignColumnFloatingText(Field& field, StringView text) {
  field.Guard();
  static_cast<FieldValue<double>&>(*field.Data()).FromString(text);
}
// A field of type ftString: Assign(StringView) of the text that `read`
// writes into the string it is given: straight into the field when it
// holds an empty text (no copy), through `spare` otherwise.
inline void AssignColumnStringText(Field& field, const FunctionView<void(std::wstring&)>& read, std::wstring& spare) {
  if (!field.IsSet()) {
    read(spare);
    field.Guard();
  }
  static_cast<FieldValue<std::wstring>&>(*field.Data()).FromText(read, spare);
}
// A field whose text goes straight to its value object: Assign(StringView)
// for every type but ftFlags and ftEnum (any type under a format without
// data).
void AssignColumnPlainText(Field& field, StringView text);

}  // namespace detail
}  // namespace vuri
