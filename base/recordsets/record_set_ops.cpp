// The higher operations of RecordSet: sorting, filtering, grouping into
// arrays, and the metadata items.

#include "base/fields/value_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/codecs/throw_helpers.h"
#include "base/records/fld_format.h"
#include "base/records/memory_ahead.h"
#include "base/records/record_set.h"
#include "base/records/row_layout.h"
#include "base/recordsets/navigation_result.h"
#include "base/recordsets/rs_impl.h"
#include "base/values/decimal.h"
#include "base/values/opt_array.h"

namespace vuri {

// --- sorting ----------------------------------------------------------------------------------

namespace {

// Reaching a cell of a row is a chain of dependent loads through the row's
// memory (the record, its storage's head, the field, the value), each of
// which waits for memory when the row is not in the cache. A row's parts lie
// together after its record (RowBytes), so the sort asks for the first lines
// of the rows it is about to compare while it compares others: the standard
// sort walks the array of row addresses in runs (a partition scans it from
// both ends, the final insertion pass from the front), and the comparison is
// given the array's elements themselves, so the row kAhead places further
// along the run is known.
class RowLines {
 public:
  RowLines(const RecordFormat* format, const std::vector<Record*>& order)
      : bytes_(format != nullptr ? std::min(detail::RowBytes(*format), kMostBytes) : 0),
        first_(reinterpret_cast<uintptr_t>(order.data())),
        size_(order.size() * sizeof(Record*)) {}

  // Asks for the row `step` places from the element at `at`, when both are
  // elements of the array (an argument may also be a copy the sort keeps
  // aside); false when they are not.
  bool AskNear(Record* const* at, ptrdiff_t step) const noexcept {
    const uintptr_t offset = reinterpret_cast<uintptr_t>(at) - first_ + static_cast<uintptr_t>(step) * sizeof(Record*);
    if (offset >= size_) return false;
    Ask(*reinterpret_cast<Record* const*>(first_ + offset));
    return true;
  }

  // The row compared next along the run that `a` or `b` is part of: the
  // element of the two that lies further on is the one that moves (the other
  // is the partition's pivot, at the front of its range; or a row the
  // insertion pass took aside), forward when it is the first argument.
  // Inline into the comparison, always: the addresses of the arguments are
  // what tells the positions (a separate function may be given copies).
  [[gnu::always_inline]] void AskNext(Record* const& a, Record* const& b) const noexcept {
    if (reinterpret_cast<uintptr_t>(&a) > reinterpret_cast<uintptr_t>(&b)) {
      if (!AskNear(&a, kAhead)) AskNear(&b, kAhead);
    } else {
      AskNear(&b, -kAhead);
    }
  }

 private:
  void Ask(const Record* row) const noexcept { detail::AskForLines(row, bytes_); }

  // How far ahead: enough comparisons to cover a wait for memory.
  static constexpr ptrdiff_t kAhead = 16;
  // The record, its storage's head and its first fields: asking for more
  // (the values, the further fields) saturates the memory requests a core
  // can have open and slows the sort down.
  static constexpr size_t kMostBytes = 192;
  size_t bytes_;
  uintptr_t first_;
  uintptr_t size_;
};

// Orders `rows` by `less` with the standard unstable sort over the rows'
// addresses. Every comparison asks `less` both ways and refuses a function
// that calls each row less than the other. The order is worked out on a
// separate array and installed only when the sort completes, so a
// comparison that throws leaves the rows as they were.
template <class Less>
void SortChecked(RecordSet::RSImpl::Rows& rows, const RecordFormat* format, const Less& less) {
  std::vector<Record*> order(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) order[i] = rows[i].get();
  const RowLines lines(format, order);
  std::sort(order.begin(), order.end(), [&less, lines](Record* const& a, Record* const& b) [[gnu::always_inline]] {
    lines.AskNext(a, b);
    const bool ab = less(*a, *b);
    const bool ba = less(*b, *a);
    if (ab && ba) {
      detail::LogErrorBeforeThrow(StringView(L"Ошибка сортировки."));
      detail::ThrowError(L"Противоречивая сравнивающая функция.");
    }
    return ab;
  });
  // `order` holds every row once: the rows change owner in place (a row
  // knows its memory by itself, so an address is all a row is).
  for (detail::RowPtr& row : rows) static_cast<void>(row.release());
  for (size_t i = 0; i < rows.size(); ++i) rows[i].reset(order[i]);
}

}  // namespace

void RecordSet::SortRows(bool (*less)(const Record&, const Record&)) {
  if (less == nullptr) {
    // An empty function fails at the first comparison, as SortRowsFunc does.
    SortRowsFunc(std::function<bool(const Record&, const Record&)>());
    return;
  }
  RSImpl& impl = MutableImpl();
  SortChecked(impl.rows, impl.format.get(), less);
  impl.ReindexFrom(0);
}

void RecordSet::SortRowsFunc(const std::function<bool(const Record&, const Record&)>& less) {
  RSImpl& impl = MutableImpl();
  SortChecked(impl.rows, impl.format.get(), less);
  impl.ReindexFrom(0);
}

// --- filtering --------------------------------------------------------------------------------

RecordSet RecordSet::Filter(const Record& pattern, int options) const {
  // The storage is reached as a changing operation reaches it.
  RSImpl& impl = const_cast<RecordSet*>(this)->MutableImpl();
  RecordSet result(impl.format, impl.KeyName());
  struct Condition {
    size_t column;
    bool null;
    const IField* value;
  };
  std::vector<Condition> conditions;
  bool complete = true;
  for (size_t i = 0; i < pattern.Count(); ++i) {
    const IField& f = pattern[i];
    const size_t c = impl.format->TestName(StringView(f.FieldName()));
    if (c >= impl.format->Count()) {
      complete = false;
      break;
    }
    conditions.push_back({c, f.IsNull(), &f});
  }
  if (complete) {
    for (const detail::RowPtr& row : impl.rows) {
      bool keep = true;
      for (const Condition& cond : conditions) {
        const IField& cell = (*row)[cond.column];
        if (cell.IsNull() != cond.null || (!cond.null && !(cell == *cond.value))) {
          keep = false;
          break;
        }
      }
      if (keep) result.AddRow(*row);
    }
  }
  if (options & 1) result.metadata_.Reset(metadata_, true, nullptr, true, nullptr);
  return result;
}

void RecordSet::Filter(FunctionView<bool(const Record&)> keep) {
  MutableImpl();
  for (size_t i = 0; i < impl_->rows.size();) {
    if (keep(*impl_->rows[i])) {
      ++i;
    } else {
      DelRow(i);
    }
  }
}

RecordSet RecordSet::FilterCopy(FunctionView<bool(const Record&)> keep) const {
  RSImpl& impl = const_cast<RecordSet*>(this)->MutableImpl();
  RecordSet result(impl.format, std::wstring());
  result.metadata_.Reset(metadata_, true, nullptr, true, nullptr);
  for (const detail::RowPtr& row : impl.rows) {
    if (keep(*row)) result.AddRow(*row);
  }
  return result;
}

// --- grouping ---------------------------------------------------------------------------------

namespace {

// The cells of one source row's group columns, ordered cell by cell.
struct GroupTupleLess {
  bool operator()(const std::vector<const IField*>& a, const std::vector<const IField*>& b) const {
    for (size_t i = 0; i < a.size(); ++i) {
      if (*a[i] < *b[i]) return true;
      if (*b[i] < *a[i]) return false;
    }
    return false;
  }
};

std::vector<size_t> ResolveGroupColumns(const RecordFormat& format, IEnumerator<StringView>& names,
                                        const wchar_t* empty_message) {
  std::vector<size_t> columns;
  while (names.MoveNext()) {
    const StringView& name = names.GetCurrent();
    const size_t c = format.TestName(name);
    if (c >= format.Count()) detail::ThrowError(L"RecordSet::Aggregate: no field %1% present", name.to_string());
    columns.push_back(c);
  }
  if (columns.empty()) detail::ThrowError(empty_message);
  return columns;
}

// The array column type and the typed collection for one aggregated type.
template <class E>
struct ArrayOf {
  static E Read(const IField& cell) { return cell.To<E>(); }
};

template <class E>
void CollectArrays(const RecordSet& source, size_t value_column, const std::vector<size_t>& group_of,
                   RecordSet& result) {
  std::vector<OptArray<E>> arrays(result.Size());
  for (size_t r = 0; r < source.Size(); ++r) {
    const IField& cell = source.Row(r)[value_column];
    if (cell.IsNull()) {
      arrays[group_of[r]].push_back(boost::none);
    } else {
      arrays[group_of[r]].push_back(ArrayOf<E>::Read(cell));
    }
  }
  const size_t last = result.Format()->Count() - 1;
  for (size_t g = 0; g < arrays.size(); ++g) result.Row(g)[last].Assign(std::move(arrays[g]));
}

}  // namespace

RecordSet RecordSet::ArrayAggregateImpl(IEnumerator<StringView>& groups, const StringView& value_name,
                                        const StringView& result_name) const {
  const RSImpl& impl = Impl();
  const RecordFormat& format = *impl.format;
  const std::vector<size_t> group_columns =
      ResolveGroupColumns(format, groups, L"RecordSet::ArrayAggregate: empty field set for aggregation specified");
  auto result_format = CreateRecordFormat();
  for (size_t c : group_columns) result_format->AddFieldFormat(format.GetUnchecked(c));
  const size_t value_column = format.IndexByName(value_name);
  const FieldType type = format.TypeOf(value_column);
  FieldType array_type;
  switch (type) {
    case ftBool: array_type = ftBoolArray; break;
    case ftInt16:
    case ftInt32:
    case ftInt64: array_type = ftInt64Array; break;
    case ftFloat:
    case ftDouble: array_type = ftDoubleArray; break;
    case ftMoney: array_type = ftMoneyArray; break;
    case ftString: array_type = ftStringArray; break;
    case ftDate: array_type = ftDateArray; break;
    case ftTime: array_type = ftTimeArray; break;
    case ftDateTime: array_type = ftDateTimeArray; break;
    case ftUuid: array_type = ftUuidArray; break;
    case ftTimeInterval: array_type = ftTimeIntervalArray; break;
    default:
      detail::ThrowFormattedError(
          L"RecordSet::ArrayAggregate: type of field \"%1%\" (%2%) does not support aggregation to array",
          value_name.to_string(), std::wstring(FieldTypeName(type)));
  }
  result_format->Add(result_name, array_type, 0);
  RecordSet result(std::move(result_format), std::wstring());

  // One result row per group, in the order the groups first occur.
  std::vector<size_t> group_of(impl.rows.size());
  auto new_group = [&](const Record& row) {
    const size_t index = result.Size();
    Record& out = result.AddRow();
    for (size_t g = 0; g < group_columns.size(); ++g) out[g] = row[group_columns[g]];
    return index;
  };
  // One integer group column without nulls: its cells compare as their
  // numbers, so a hash of the numbers finds the same groups.
  bool by_number = group_columns.size() == 1 && format.TypeOf(group_columns[0]) >= ftInt8 &&
                   format.TypeOf(group_columns[0]) <= ftInt64;
  for (size_t r = 0; by_number && r < impl.rows.size(); ++r) by_number = !(*impl.rows[r])[group_columns[0]].IsNull();
  if (by_number) {
    std::unordered_map<long long, size_t> numbers;
    for (size_t r = 0; r < impl.rows.size(); ++r) {
      const Record& row = *impl.rows[r];
      auto found = numbers.find(row[group_columns[0]].ToInt64());
      if (found == numbers.end()) found = numbers.emplace(row[group_columns[0]].ToInt64(), new_group(row)).first;
      group_of[r] = found->second;
    }
  }
  std::map<std::vector<const IField*>, size_t, GroupTupleLess> known;
  std::vector<const IField*> tuple(group_columns.size());
  for (size_t r = 0; !by_number && r < impl.rows.size(); ++r) {
    const Record& row = *impl.rows[r];
    for (size_t g = 0; g < group_columns.size(); ++g) tuple[g] = &row[group_columns[g]];
    auto found = known.find(tuple);
    if (found == known.end()) found = known.emplace(tuple, new_group(row)).first;
    group_of[r] = found->second;
  }
  switch (array_type) {
    case ftBoolArray: CollectArrays<bool>(*this, value_column, group_of, result); break;
    case ftInt64Array: CollectArrays<long long>(*this, value_column, group_of, result); break;
    case ftDoubleArray: CollectArrays<double>(*this, value_column, group_of, result); break;
    case ftMoneyArray: CollectArrays<Decimal>(*this, value_column, group_of, result); break;
    case ftStringArray: CollectArrays<std::wstring>(*this, value_column, group_of, result); break;
    case ftDateArray: CollectArrays<Date>(*this, value_column, group_of, result); break;
    case ftTimeArray: CollectArrays<Time>(*this, value_column, group_of, result); break;
    case ftDateTimeArray: CollectArrays<DateTime>(*this, value_column, group_of, result); break;
    case ftUuidArray: CollectArrays<boost::uuids::uuid>(*this, value_column, group_of, result); break;
    default: CollectArrays<TimeInterval>(*this, value_column, group_of, result); break;
  }
  return result;
}

RecordSet RecordSet::AggregateImpl(IEnumerator<StringView>& groups, const StringView& result_name,
                                   IEnumerator<StringView>* values) const {
  const RSImpl& impl = Impl();
  const RecordFormat& format = *impl.format;
  const std::vector<size_t> group_columns =
      ResolveGroupColumns(format, groups, L"RecordSet::Aggregate: empty field set for aggregation specified");
  std::vector<size_t> value_columns;
  if (values != nullptr) {
    while (values->MoveNext()) {
      const StringView& name = values->GetCurrent();
      const size_t c = format.TestName(name);
      if (c >= format.Count()) detail::ThrowError(L"RecordSet::Aggregate: no field %1% present", name.to_string());
      value_columns.push_back(c);
    }
  } else {
    for (size_t c = 0; c < format.Count(); ++c) {
      if (std::find(group_columns.begin(), group_columns.end(), c) == group_columns.end()) value_columns.push_back(c);
    }
  }
  auto result_format = CreateRecordFormat();
  for (size_t c : group_columns) result_format->AddFieldFormat(format.GetUnchecked(c));
  result_format->Add(result_name, ftRecordSet, 0);
  auto nested_format = CreateRecordFormat();
  for (size_t c : value_columns) nested_format->AddFieldFormat(format.GetUnchecked(c));
  const std::shared_ptr<const RecordFormat> shared_nested = nested_format;
  RecordSet result(std::move(result_format), std::wstring());
  const size_t nested_column = group_columns.size();

  auto append_values = [&](RecordSet& nested, const Record& row) {
    Record& out = nested.AddRow();
    for (size_t v = 0; v < value_columns.size(); ++v) out[v] = row[value_columns[v]];
  };
  std::map<std::vector<const IField*>, size_t, GroupTupleLess> known;
  std::vector<const IField*> tuple(group_columns.size());
  for (const detail::RowPtr& source : impl.rows) {
    const Record& row = *source;
    for (size_t g = 0; g < group_columns.size(); ++g) tuple[g] = &row[group_columns[g]];
    auto found = known.find(tuple);
    if (found == known.end()) {
      const size_t index = result.Size();
      Record& out = result.AddRow();
      known.emplace(tuple, index);
      for (size_t g = 0; g < group_columns.size(); ++g) out[g] = row[group_columns[g]];
      auto nested = std::make_shared<RecordSet>(shared_nested, std::wstring());
      append_values(*nested, row);
      out[nested_column].Assign(nested);
    } else {
      append_values(result.Row(found->second)[nested_column].Ref<RecordSet>(), row);
    }
  }
  return result;
}

// --- metadata ---------------------------------------------------------------------------------

const IField& RecordSet::MetadataItem(const std::wstring& key) const {
  if (key.empty()) throw Exception(-1, L"Передан пустой ключ метаданных");
  const IField* item = metadata_.TestField(StringView(key));
  if (item == nullptr) throw Exception(-1, L"Метаданные с ключом \"" + key + L"\" не заданы");
  return *item;
}

void RecordSet::CheckMetadata(const StringView& key) {
  if (key.empty()) throw Exception(-1, L"Передан пустой ключ метаданных");
  metadata_.RemoveIfPresent(key);
}

void RecordSet::SetMetadata(const Record& metadata) { metadata_.Reset(metadata, true, nullptr, true, nullptr); }

void RecordSet::SetMetadata(const IField& item) {
  const std::wstring key = item.FieldName();
  CheckMetadata(StringView(key));
  const FieldType type = item.Type();
  IField* added;
  if (type == ftFlags || type == ftEnum) {
    added = &metadata_.AppendField(StringView(key), type, item.Format().Dictionary(), 0);
  } else {
    added = &metadata_.AppendField(StringView(key), type, 0);
  }
  *added = item;
}

std::shared_ptr<ICursor> RecordSet::Path() const {
  const IField* item = metadata_.TestField(StringView(PATH_KEY));
  if (item == nullptr || !item->ContainsValue()) return nullptr;
  return item->Ref<RecordSet>().Cursor();
}

void RecordSet::SetPath(const std::shared_ptr<ICursor>& path) {
  if (!path) {
    metadata_.RemoveIfPresent(StringView(PATH_KEY));
    return;
  }
  auto stored = std::make_shared<RecordSet>(path, std::wstring());
  CheckMetadata(StringView(PATH_KEY));
  metadata_.AppendField(StringView(PATH_KEY), ftRecordSet, 0).Assign(stored);
}

std::shared_ptr<Record> RecordSet::Outcome() const {
  const IField* item = metadata_.TestField(StringView(OUTCOME_KEY));
  if (item == nullptr || !item->ContainsValue()) return nullptr;
  return item->Ref<std::shared_ptr<Record>>();
}

void RecordSet::SetOutcome(const std::shared_ptr<Record>& outcome) {
  if (!outcome) {
    metadata_.RemoveIfPresent(StringView(OUTCOME_KEY));
    return;
  }
  CheckMetadata(StringView(OUTCOME_KEY));
  metadata_.AppendField(StringView(OUTCOME_KEY), ftRecord, 0).Assign(outcome);
}

dbi::NavigationResult RecordSet::NavResult() const {
  const IField* item = metadata_.TestField(StringView(NAV_RESULT_KEY));
  if (item == nullptr || !item->ContainsValue()) return dbi::NavigationResult();
  return item->Ref<dbi::NavigationResult>();
}

void RecordSet::SetNavResult(const dbi::NavigationResult& result) {
  CheckMetadata(StringView(NAV_RESULT_KEY));
  metadata_.AppendField(StringView(NAV_RESULT_KEY), ftNavigationResult, 0).As<dbi::NavigationResult>().Set(result);
}

}  // namespace vuri
