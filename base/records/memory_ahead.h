#pragma once

// vuri::detail::MemoryAhead: asks the processor early for the memory that
// reading a record set meets, so that a reader of many sets (a writer going
// through the sets held in the cells of a large set) waits for the memory of
// one set while it works on earlier ones instead of after.
//
// Reaching the parts of a set is a chain of pointers (the set, its storage,
// the format, the format's storage, the field formats and their names, the
// rows and their values), each a wait for memory when the set is not in the
// cache. The chain is cut into steps: step k asks for the lines that lie k
// pointers deep and reads only lines that the earlier steps asked for. A
// caller takes the steps of one set in order, each a while after the one
// before (long enough for memory to answer), so that no step waits.
//
// Asking changes nothing, never fails and is only a hint: reading a set
// whose memory was not asked for gives the same result, later. A step only
// reads: it creates nothing that a const reader would make on first use (a
// set's storage, a format's layout), so it may run wherever the set is read;
// a set must not change between its steps. Of each set, the first kRows rows
// and the first kFields fields are asked for.

#include <cstddef>
#include <cstdint>

#include "base/export.h"

namespace vuri {

class Record;
class RecordFormat;
class RecordSet;

namespace detail {

// Asks for the lines of the `bytes` bytes at `begin`.
inline void AskForLines(const void* begin, size_t bytes) noexcept {
  constexpr uintptr_t kLine = 64;
  const uintptr_t first = reinterpret_cast<uintptr_t>(begin);
  for (uintptr_t line = first & ~(kLine - 1); line < first + bytes; line += kLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(line));
  }
}

class VURI_EXPORT MemoryAhead {
 public:
  // The steps of a record set (SetStep) and of a record format
  // (FormatStep).
  static constexpr int kSetSteps = 7;
  static constexpr int kFormatSteps = 4;
  static constexpr size_t kRows = 4;
  static constexpr size_t kFields = 16;

  // Step `step` of `set`: 0 the set object; 1 its storage and its metadata
  // record's storage (then that record's format and the format's storage,
  // steps 2 and 3); 2 to 5 the format (FormatStep 0 to 3), 2 also the row
  // list; 5 the rows; 6 the rows' text values. A step out of range asks for
  // nothing (record_set.cpp).
  static void SetStep(const RecordSet& set, int step) noexcept;
  // Step `step` of `format`: 0 the format object; 1 its storage; 2 the
  // field formats, the name index, the format data and the row layout; 3
  // the names and the layout's steps (record_format.cpp).
  static void FormatStep(const RecordFormat& format, int step) noexcept;
  // Step `step` of a record whose storage is on the heap (a metadata
  // record): 0 its storage, then FormatStep `step` - 1 of its format
  // (record_data.cpp).
  static void RecordStep(const Record& record, int step) noexcept;
  // The text values of a row whose memory (RowBytes) is cached, and whose
  // format's field formats are (record_data.cpp).
  static void RowValues(const Record& row) noexcept;
};

}  // namespace detail
}  // namespace vuri
