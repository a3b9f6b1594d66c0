#pragma once

// The paging and sorting parameters of list methods: the "Навигация" record
// to and from a vuri::dbi::Navigation, a navigation turned into the limit
// and offset of a query, and the "Сортировка" record set loaded into a sort
// list. Errors are internal errors (logged, code -1).

#include <vector>

#include "base/export.h"
#include "base/fields/sort_list.h"
#include "base/records/record_set.h"
#include "base/recordsets/navigation.h"

namespace vuri {
namespace bl {

// The navigation that a "Навигация" record describes: a page ("Страница",
// "РазмерСтраницы"), a position ("Position" with "Order" or "Direction",
// "Limit") or an offset ("Offset", "Limit"); the has-more flag from
// "ЕстьЕще", "HaveMore" or "HasMore" (true when none is present).
VURI_EXPORT dbi::Navigation GetNavigationParam(const Record& record);

// The "Навигация" record of a page, offset or position navigation.
VURI_EXPORT Record CreateNavigationParam(const dbi::Navigation& navigation);

// The roots of a multi-root navigation as records: the roots' format with
// "nav" moved to the end as a record column (type 20), no key column, and
// per root a row with its "id" and its "Навигация" record. Any other kind
// fails as its roots do ("Свойство Roots недоступно ...").
VURI_EXPORT RecordSet CreateMultiNavigationParam(const dbi::Navigation& navigation);

// The limit and offset of a query for `navigation` over `total` records;
// the limit asks for one record more when the navigation's IsNext is set.
// Page -1 is the last page; a negative offset counts from the end (clamped
// at the start). Refused before `limit` and `offset` are touched: a null or
// multi-root navigation, page -1 with 0 records per page or a total of 0,
// and a page below -1.
VURI_EXPORT void CalcLimitOffset(const dbi::Navigation& navigation, unsigned long& limit, unsigned long& offset,
                                 unsigned long total);

// Appends one entry per row of the "Сортировка" set ("n", "o", "l").
VURI_EXPORT void LoadUsersSortingList(const RecordSet& sorting, std::vector<dbi::ColumnSortParameters>& list);

}  // namespace bl
}  // namespace vuri
