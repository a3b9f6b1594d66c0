#pragma once

// The object form of navigation results and user sort lists.
//
// A navigation result is null (none), a boolean (more records follow), an
// unsigned integer (record count), an object {"before", "after"} (data on
// either side of the page) or, for a query over several roots, a record-set
// object with the roots' columns and one "nav_result" column of dynamic
// values holding each root's own result (a bool, an integer, an object, or
// null for none). Every form reads back as the result that was written,
// "none" included (null at the top level and in a root's row).
//
// A sort list is null when empty, else a record-set object with the columns
// "n" (column name, "Строка"), "o" and "l" (flags, "Логическое").

#include <memory>
#include <vector>

#include "base/export.h"
#include "base/fields/sort_list.h"
#include "base/records/record_set.h"
#include "base/recordsets/navigation.h"
#include "base/recordsets/navigation_result.h"
#include "base/serialization/object_reader.h"

namespace vuri {

// A null navigation is null; a page, offset or position navigation is the
// record object of its "Навигация" record; a multi-root navigation is the
// record-set object of its roots. Reading: null gives the null navigation,
// an object whose "_type" is "recordset" the multi-root navigation over the
// set read, any other object the navigation its record describes; any other
// node refuses with "Параметр "Навигация" не является объектом!". The
// errors of the navigation record pass through. The target changes only on
// success.
template <>
struct VURI_EXPORT Serialization<dbi::Navigation> {
  static void Read(const IObjectReader& reader, dbi::Navigation& value);
  static void Write(IObjectWriter& writer, const dbi::Navigation& value);
};

// Writing a nested multi-root result refuses with "Некорректный тип
// вложенного результата навигации"; a count of 2^63 or more inside a
// multi-root result with "Выход за пределы допустимых значений!".
// Reading an array refuses with "Неожиданный тип объекта сериализации при
// чтении результата навигации". The target changes only on success.
template <>
struct VURI_EXPORT Serialization<dbi::NavigationResult> {
  static void Read(const IObjectReader& reader, dbi::NavigationResult& value);
  static void Write(IObjectWriter& writer, const dbi::NavigationResult& value);
};

// Reading a node that is neither null nor an object refuses with
// "Параметр "Сортировка" не является объектом!"; null empties the list.
template <>
struct VURI_EXPORT Serialization<std::vector<dbi::ColumnSortParameters>> {
  static void Read(const IObjectReader& reader, std::vector<dbi::ColumnSortParameters>& value);
  static void Write(IObjectWriter& writer, const std::vector<dbi::ColumnSortParameters>& value);
};

}  // namespace vuri
