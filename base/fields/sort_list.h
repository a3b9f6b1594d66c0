#pragma once

// vuri::dbi::ColumnSortParameters: one entry of a sort list (the value of
// field type 52): the column name `n` and the two flags `o` and `l`.
//
// Two entries are equal only when their names and both flags are equal, so
// assigning a list that differs only in column names is a change.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace dbi {

struct VURI_EXPORT ColumnSortParameters {
  std::wstring n;
  int32_t o = 0;
  int32_t l = 0;

  bool operator==(const ColumnSortParameters& other) const { return n == other.n && o == other.o && l == other.l; }
  bool operator!=(const ColumnSortParameters& other) const { return !(*this == other); }
};

// The byte stream carries no sort list: writes nothing.
inline std::ostream& operator<<(std::ostream& out, const std::vector<ColumnSortParameters>&) { return out; }

}  // namespace dbi

// Each entry as { l:true, n:"name", o:false }, joined by ", ".
template <>
struct VURI_EXPORT Stringify<std::vector<dbi::ColumnSortParameters>> {
  static void ToString(const Allocator<wchar_t>& a, const std::vector<dbi::ColumnSortParameters>& list);
};

}  // namespace vuri
