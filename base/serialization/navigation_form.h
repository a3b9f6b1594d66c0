#pragma once

// The object form of navigation results and user sort lists.
//
// A navigation result is null (none), a boolean (more records follow), an
// unsigned integer (record count), an object {"before", "after"} (data on
// either side of the page) or, for a query over several roots, a record-set
// object with the roots' columns and one "nav_result" column of dynamic
// values holding each root's own result (a bool, an integer, an object, or
// null for none). Every form reads back as the result that was written.
//
// A sort list is null when empty, else a record-set object with the columns
// "n" (column name, "Строка"), "o" and "l" (flags, "Логическое").

#include <memory>
#include <vector>

#include "base/export.h"
#include "base/fields/sort_list.h"
#include "base/records/record_set.h"
#include "base/serialization/object_reader.h"

namespace vuri {
namespace dbi {

// The value of a navigation result as it travels in the object form.
struct VURI_EXPORT NavigationResultValue {
  enum Kind : int32_t { nrNONE = 0, nrIS_NEXT = 1, nrREC_COUNT = 2, nrHAVE_DATA = 3, nrMULTI_ROOT = 4 };

  Kind kind = nrNONE;
  bool is_next = false;
  unsigned long long rec_count = 0;
  bool before = false;
  bool after = false;
  // nrMULTI_ROOT: the roots' columns (without "nav_result"), one row per
  // root, and each root's result in row order.
  std::shared_ptr<const RecordSet> roots;
  std::vector<NavigationResultValue> root_results;

  bool operator==(const NavigationResultValue& other) const;
  bool operator!=(const NavigationResultValue& other) const { return !(*this == other); }
};

}  // namespace dbi

// Writing a nested multi-root result refuses with "Некорректный тип
// вложенного результата навигации"; a count of 2^63 or more inside a
// multi-root result with "Выход за пределы допустимых значений!".
// Reading an array refuses with "Неожиданный тип объекта сериализации при
// чтении результата навигации". The target changes only on success.
template <>
struct VURI_EXPORT Serialization<dbi::NavigationResultValue> {
  static void Read(const IObjectReader& reader, dbi::NavigationResultValue& value);
  static void Write(IObjectWriter& writer, const dbi::NavigationResultValue& value);
};

// Reading a node that is neither null nor an object refuses with
// "Параметр "Сортировка" не является объектом!"; null empties the list.
template <>
struct VURI_EXPORT Serialization<std::vector<dbi::ColumnSortParameters>> {
  static void Read(const IObjectReader& reader, std::vector<dbi::ColumnSortParameters>& value);
  static void Write(IObjectWriter& writer, const std::vector<dbi::ColumnSortParameters>& value);
};

}  // namespace vuri
