#pragma once

// vuri::detail::RecordPrefetch (internal to the library): hints that bring a
// record's storage into the processor's cache ahead of reading its cells.
// Code that walks many rows in an order it knows in advance (sorting) calls
// the three stages for a row some steps before it reads it: Object for the
// record itself, Storage once the record is likely cached, Cells once its
// storage is. The hints read only what the previous stage brought in and
// change nothing; a record without storage is skipped.

#include "base/records/record.h"

namespace vuri {
namespace detail {

struct RecordPrefetch {
  static void Object(const Record* r) noexcept { __builtin_prefetch(r); }

  static void Storage(const Record* r) noexcept {
    const Record::Data* data = r->data_.get();
    if (data == nullptr) return;
    __builtin_prefetch(data);
    __builtin_prefetch(reinterpret_cast<const char*>(data) + 64);
  }

  // The first field objects and the first values (the leading columns of a
  // row fill two lines of each).
  static void Cells(const Record* r) noexcept {
    const Record::Data* data = r->data_.get();
    if (data == nullptr) return;
    const char* fields = reinterpret_cast<const char*>(data->fields_.data());
    const char* values = reinterpret_cast<const char*>(data->values_.get());
    __builtin_prefetch(fields);
    __builtin_prefetch(fields + 64);
    __builtin_prefetch(values);
    __builtin_prefetch(values + 64);
  }
};

}  // namespace detail
}  // namespace vuri
