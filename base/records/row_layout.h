#pragma once

// vuri::detail::RowLayout: how the value block of a record over one format
// is laid out and how its values copy and end, worked out once per format
// (RecordFormat::Layout) instead of once per field of every record.
//
// A layout refers to the format's own field formats by address: the format
// drops it on any change of its list of fields and whenever one of its
// field formats lets its data go (a reset, copy or clear in place through a
// mutable reference may change the field's type), and makes it again when
// asked next.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "base/fields/field_type.h"

namespace vuri {

class FieldData;
class FldFormat;
class RecordFormat;

namespace detail {

struct ValueStep {
  // The field format at that position of the format.
  const FldFormat* format = nullptr;
  // The value class of the field's type; null when the type has none.
  const std::type_info* value_class = nullptr;
  // Copies a value object of that class (FieldValueClass::copy).
  FieldData* (*copy)(void* storage, const FieldData& source) = nullptr;
  // Builds the field's null value (FieldValueClass::make_null); null for a
  // type whose values take more than that (money: the precision).
  FieldData* (*make_null)(void* storage, bool read_only) = nullptr;
  // FieldValueClass::copy_same.
  FieldData* (*copy_same)(void* storage, const FieldData& source) = nullptr;
  // The table-of-operations word that every object of the value class
  // starts with in this library (a source that starts with it is of that
  // class); null when unknown.
  const void* table = nullptr;
  // Where the value's slot starts in the value block (ValueSlotSize of the
  // fields before it).
  uint32_t offset = 0;
  // The size of the value object.
  uint32_t size = 0;
  FieldType type = ftUntyped;
  // Copied by its bytes, ended by clearing its word (FieldValueClass::plain).
  bool plain = false;
  // A nested record or record set: every copy gets objects of its own.
  bool nested = false;
};

class RowLayout {
 public:
  std::vector<ValueStep> steps;
  // Whether a field holds a plain value.
  bool any_plain = false;
  // Whether a field is of the nested record or record-set type.
  bool any_nested = false;
  // The bytes the slots of the fields' present types take (RecordFormat::
  // RecordSize is never less).
  size_t value_bytes = 0;
  // RecordFormat::RecordSize while the layout stands.
  size_t record_size = 0;
};

// The table-of-operations word that every value object of this library
// starts with (the same for every object of one value class).
inline const void* ValueTable(const void* value) noexcept {
  const void* table;
  std::memcpy(&table, value, sizeof(table));
  return table;
}

// That word of the value class of `type`, whose objects take `size` bytes;
// null when it cannot be told (record_format.cpp).
const void* ValueTableOf(FieldType type, size_t size);

// The bytes a row of a record set's storage over `format` takes in its
// arena, from the row record's address: the record, its storage's head, the
// fields and the value block (record_data.cpp, where rows are placed).
size_t RowBytes(const RecordFormat& format);

}  // namespace detail
}  // namespace vuri
