#include "base/fields/value_types.h"

#include "base/recordsets/query.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include <boost/optional.hpp>

#include "base/codecs/throw_helpers.h"
#include "base/records/fld_format.h"

namespace vuri {
namespace {

// The key cells of one row, ordered cell by cell.
using KeyTuple = std::vector<const IField*>;

struct KeyTupleLess {
  bool operator()(const KeyTuple& a, const KeyTuple& b) const {
    for (size_t i = 0; i < a.size(); ++i) {
      if (*a[i] < *b[i]) return true;
      if (*b[i] < *a[i]) return false;
    }
    return false;
  }
};

size_t ColumnOrThrow(const RecordFormat& format, const std::wstring& name) {
  const size_t c = format.TestName(StringView(name));
  if (c >= format.Count()) detail::ThrowError(L"JoinRecordSet: no field \"%1%\" present", name);
  return c;
}

// Appends one side's columns to the result format; returns the selected
// source indexes (empty when the side takes all its columns).
std::vector<size_t> AppendSide(RecordFormat& result, const RecordFormat& side, const std::vector<JKey>& columns,
                               bool check_collisions) {
  auto check = [&](const std::wstring& name) {
    if (check_collisions && result.TestName(StringView(name)) < result.Count()) {
      detail::ThrowError(L"JoinRecordSet: collision on result format, field \"%1%\" already exists", name);
    }
  };
  std::vector<size_t> selected;
  if (columns.empty()) {
    for (size_t c = 0; c < side.Count(); ++c) {
      check(side.FieldName(c));
      result.AddFieldFormat(side.GetUnchecked(c));
    }
    return selected;
  }
  for (const JKey& key : columns) {
    check(key.result);
    const size_t c = ColumnOrThrow(side, key.source);
    std::unique_ptr<IFldFormat> copy = side.GetUnchecked(c).Clone(nullptr, nullptr);
    copy->SetName(StringView(key.result));
    result.AddFieldFormat(*copy);
    selected.push_back(c);
  }
  return selected;
}

bool IsIntegerType(FieldType t) { return t >= ftInt8 && t <= ftInt64; }

// The integer keys of one column of `set` with their rows, ordered by key
// and, among equal keys, by row (the order of the ordered multimap over the
// cells); empty optional when a key cell is null.
boost::optional<std::vector<std::pair<long long, size_t>>> IntegerKeys(const RecordSet& set, size_t column) {
  std::vector<std::pair<long long, size_t>> keys;
  keys.reserve(set.Size());
  for (size_t r = 0; r < set.Size(); ++r) {
    const IField& cell = set.Row(r)[column];
    if (cell.IsNull()) return boost::none;
    keys.emplace_back(cell.ToInt64(), r);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

void FillLeft(Record& out, const Record& row, const std::vector<size_t>& selected) {
  if (selected.empty()) {
    for (size_t j = 0; j < row.Count(); ++j) out[j] = row[j];
  } else {
    for (size_t j = 0; j < selected.size(); ++j) out[j] = row[selected[j]];
  }
}

void FillRight(Record& out, const Record& row, const std::vector<size_t>& selected) {
  const size_t n = selected.empty() ? row.Count() : selected.size();
  const size_t first = out.Count() - n;
  for (size_t i = 0; i < n; ++i) out[first + i] = row[selected.empty() ? i : selected[i]];
}

}  // namespace

struct Query::Impl {
  std::map<std::wstring, std::wstring> on;
  std::vector<JKey> left;
  std::vector<JKey> right;
  boost::optional<RecordSet> kept;
};

Query::Query() : impl_(std::make_unique<Impl>()) {}
Query::Query(Query&& other) noexcept = default;
Query::~Query() = default;

Query& Query::On(const std::map<std::wstring, std::wstring>& on) {
  impl_->on = on;
  return *this;
}

Query& Query::FromLeft(const std::vector<JKey>& columns) {
  impl_->left = columns;
  return *this;
}

Query& Query::FromRight(const std::vector<JKey>& columns) {
  impl_->right = columns;
  return *this;
}

Query& Query::InnerJoin(const RecordSet& left, const RecordSet& right) { return Join(Kind::kInner, left, right); }
Query& Query::LeftJoin(const RecordSet& left, const RecordSet& right) { return Join(Kind::kLeft, left, right); }
Query& Query::RightJoin(const RecordSet& left, const RecordSet& right) { return Join(Kind::kRight, left, right); }

const RecordSet& Query::Kept() const {
  if (!impl_->kept) detail::ThrowError(L"JoinRecordSet: can`t merge without previous result.");
  return *impl_->kept;
}

// The kept result is copied first: the join replaces it.
Query& Query::InnerJoin(const RecordSet& right) { return Join(Kind::kInner, RecordSet(Kept()), right); }
Query& Query::LeftJoin(const RecordSet& right) { return Join(Kind::kLeft, RecordSet(Kept()), right); }
Query& Query::RightJoin(const RecordSet& right) { return Join(Kind::kRight, RecordSet(Kept()), right); }

RecordSet Query::Select() const {
  if (!impl_->kept) detail::ThrowError(L"JoinRecordSet: no previous result present.");
  return *impl_->kept;
}

Query& Query::Join(Kind kind, const RecordSet& left, const RecordSet& right) {
  Impl& q = *impl_;
  if (q.on.empty()) detail::ThrowError(L"JoinRecordSet: no fields for join.");
  const bool right_join = kind == Kind::kRight;

  // The side whose same-named key columns are dropped by default.
  std::vector<JKey>& dropped_side = right_join ? q.left : q.right;
  if (dropped_side.empty()) {
    std::set<std::wstring> same;
    for (const auto& pair : q.on) {
      if (pair.first == pair.second) same.insert(pair.first);
    }
    if (!same.empty()) {
      const RecordFormat& format = *(right_join ? left : right).Format();
      for (size_t c = 0; c < format.Count(); ++c) {
        if (same.count(format.FieldName(c)) == 0) dropped_side.emplace_back(format.FieldName(c));
      }
    }
  }

  const RecordFormat& lf = *left.Format();
  const RecordFormat& rf = *right.Format();
  std::vector<size_t> left_keys;
  std::vector<size_t> right_keys;
  for (const auto& pair : q.on) {
    left_keys.push_back(ColumnOrThrow(lf, pair.first));
    right_keys.push_back(ColumnOrThrow(rf, pair.second));
  }

  auto format = CreateRecordFormat();
  const std::vector<size_t> left_selected = AppendSide(*format, lf, q.left, false);
  const std::vector<size_t> right_selected = AppendSide(*format, rf, q.right, true);
  RecordSet result(format, std::wstring());

  const RecordSet& indexed = right_join ? left : right;
  const RecordSet& probing = right_join ? right : left;
  const std::vector<size_t>& indexed_keys = right_join ? left_keys : right_keys;
  const std::vector<size_t>& probing_keys = right_join ? right_keys : left_keys;

  auto emit = [&](const Record& row, const Record* other) {
    if (other == nullptr) {
      if (kind == Kind::kInner) return;
      Record& out = result.AddRow();
      if (right_join) {
        FillRight(out, row, right_selected);
      } else {
        FillLeft(out, row, left_selected);
      }
      return;
    }
    Record& out = result.AddRow();
    FillLeft(out, right_join ? *other : row, left_selected);
    FillRight(out, right_join ? row : *other, right_selected);
  };

  // One integer key column without nulls on either side: the cells compare
  // as their numbers, so a sorted vector of (key, row) gives the same pairs
  // in the same order as the multimap below, without its allocations.
  boost::optional<std::vector<std::pair<long long, size_t>>> fast;
  if (indexed_keys.size() == 1 && IsIntegerType(indexed.Format()->TypeOf(indexed_keys[0])) &&
      IsIntegerType(probing.Format()->TypeOf(probing_keys[0]))) {
    fast = IntegerKeys(indexed, indexed_keys[0]);
    for (size_t p = 0; fast && p < probing.Size(); ++p) {
      if (probing.Row(p)[probing_keys[0]].IsNull()) fast = boost::none;
    }
  }
  if (fast) {
    const std::vector<std::pair<long long, size_t>>& keys = *fast;
    for (size_t p = 0; p < probing.Size(); ++p) {
      const Record& row = probing.Row(p);
      const long long key = row[probing_keys[0]].ToInt64();
      auto it = std::lower_bound(keys.begin(), keys.end(), std::make_pair(key, size_t{0}));
      if (it == keys.end() || it->first != key) emit(row, nullptr);
      for (; it != keys.end() && it->first == key; ++it) emit(row, &indexed.Row(it->second));
    }
    return Finish(std::move(result));
  }

  std::multimap<KeyTuple, size_t, KeyTupleLess> index;
  KeyTuple tuple(indexed_keys.size());
  for (size_t r = 0; r < indexed.Size(); ++r) {
    const Record& row = indexed.Row(r);
    for (size_t k = 0; k < indexed_keys.size(); ++k) tuple[k] = &row[indexed_keys[k]];
    index.emplace_hint(index.end(), tuple, r);
  }
  for (size_t p = 0; p < probing.Size(); ++p) {
    const Record& row = probing.Row(p);
    for (size_t k = 0; k < probing_keys.size(); ++k) tuple[k] = &row[probing_keys[k]];
    auto range = index.equal_range(tuple);
    if (range.first == range.second) emit(row, nullptr);
    for (auto it = range.first; it != range.second; ++it) emit(row, &indexed.Row(it->second));
  }
  return Finish(std::move(result));
}

Query& Query::Finish(RecordSet&& result) {
  Impl& q = *impl_;
  if (q.kept) {
    *q.kept = std::move(result);
  } else {
    q.kept.emplace(std::move(result));
  }
  q.on.clear();
  q.left.clear();
  q.right.clear();
  return *this;
}

}  // namespace vuri
