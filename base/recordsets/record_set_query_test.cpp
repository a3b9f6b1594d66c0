// Sorting, filtering and grouping of record sets, checked against SQLite on
// random tables (SQLite serves only as the reference here).

#include "base/fields/value_types.h"

#include <gtest/gtest.h>

#include <boost/optional/optional_io.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/log/fake_log_environment.h"
#include "base/records/record_set.h"
#include "base/records/test_support.h"
#include "base/recordsets/sqlite_reference.h"
#include "base/values/opt_array.h"

namespace vuri {
namespace {

using testing::Outcome;

// An in-memory SQLite database with one table t(pos, id, grp, val) that
// mirrors a record set row by row (pos = row index).
class Reference : public testing::SqlReference {
 public:
  Reference() { Exec("CREATE TABLE t(pos INTEGER, id INTEGER, grp INTEGER, val INTEGER)"); }
};

std::string QueryText(const IField& f) { return f.IsNull() ? "NULL" : std::to_string(f.To<long long>()); }

// A random set of `n` rows: id in [0, n/2) (so with duplicates), grp in
// [0, groups), val in [0, 100) or null one time in five; and the same rows
// in the reference table.
RecordSet RandomSet(std::mt19937& rng, size_t n, int groups, Reference& ref) {
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64, 0);
  format->Add(L"grp", ftInt32, 0);
  format->Add(L"val", ftInt64, 0);
  RecordSet set(format, L"id");
  std::string insert = "INSERT INTO t VALUES ";
  for (size_t r = 0; r < n; ++r) {
    Record& row = set.AddRow();
    row[L"id"].Assign(static_cast<long long>(rng() % (n / 2 + 1)));
    row[L"grp"].Assign(static_cast<int>(rng() % groups));
    if (rng() % 5 != 0) row[L"val"].Assign(static_cast<long long>(rng() % 100));
    insert += (r ? ",(" : "(") + std::to_string(r) + "," + QueryText(row[L"id"]) + "," + QueryText(row[L"grp"]) + "," +
              QueryText(row[L"val"]) + ")";
  }
  if (n > 0) ref.Exec(insert);
  set.SetKeyName(L"id");
  return set;
}

std::vector<std::vector<std::string>> Rows(const RecordSet& set, const std::vector<std::wstring>& columns) {
  std::vector<std::vector<std::string>> out;
  for (const Record& row : set) {
    std::vector<std::string> texts;
    for (const std::wstring& c : columns) texts.push_back(QueryText(row[c]));
    out.push_back(texts);
  }
  return out;
}

bool ByGroupThenValue(const Record& a, const Record& b) {
  const IField& ga = a[L"grp"];
  const IField& gb = b[L"grp"];
  if (ga.To<long long>() != gb.To<long long>()) return ga.To<long long>() < gb.To<long long>();
  // Nulls first, as SQLite orders them.
  const IField& va = a[L"val"];
  const IField& vb = b[L"val"];
  if (va.IsNull() || vb.IsNull()) return va.IsNull() && !vb.IsNull();
  return va.To<long long>() < vb.To<long long>();
}

TEST(RecordSetQuery, SortFilterAndGroupEqualSql) {
  std::mt19937 rng(20261214);
  for (size_t n : {0u, 1u, 2u, 17u, 400u, 5000u}) {
    SCOPED_TRACE("rows " + std::to_string(n));
    Reference ref;
    RecordSet set = RandomSet(rng, n, 7, ref);

    RecordSet sorted(set);
    sorted.SortRows(&ByGroupThenValue);
    EXPECT_EQ(Rows(sorted, {L"grp", L"val"}), ref.Query("SELECT grp, val FROM t ORDER BY grp, val"));
    for (const auto& key : ref.Query("SELECT DISTINCT id FROM t")) {
      const long long id = std::stoll(key[0]);
      ASSERT_TRUE(sorted.TryFindRowByKey(id)) << id;
      EXPECT_EQ(sorted.TryFindRowByKey(id)->operator[](L"id").To<long long>(), id);
    }

    Record pattern;
    pattern.AddInt32(L"grp", 3);
    EXPECT_EQ(Rows(set.Filter(pattern, 0), {L"id", L"grp", L"val"}),
              ref.Query("SELECT id, grp, val FROM t WHERE grp = 3 ORDER BY pos"));
    Record null_pattern;
    null_pattern.AppendField(L"val", ftInt64);
    EXPECT_EQ(Rows(set.Filter(null_pattern, 0), {L"id", L"val"}),
              ref.Query("SELECT id, val FROM t WHERE val IS NULL ORDER BY pos"));
    auto over_50 = [](const Record& r) { return r[L"val"].IsNotNull() && r[L"val"].To<long long>() > 50; };
    EXPECT_EQ(Rows(set.FilterCopy(over_50), {L"id", L"val"}),
              ref.Query("SELECT id, val FROM t WHERE val > 50 ORDER BY pos"));
    RecordSet in_place(set);
    in_place.Filter(over_50);
    EXPECT_EQ(Rows(in_place, {L"id", L"val"}), ref.Query("SELECT id, val FROM t WHERE val > 50 ORDER BY pos"));
    EXPECT_EQ(set.Size(), n);

    std::vector<StringView> groups = {StringView(L"grp")};
    detail::GenericContainerEnumeratorImpl<const std::vector<StringView>> names(groups);
    RecordSet arrays = set.ArrayAggregateImpl(names, StringView(L"val"), StringView(L"vals"));
    std::vector<std::vector<std::string>> ours;
    for (const Record& row : arrays) {
      const OptArray<long long>& vals = row[L"vals"].Ref<OptArray<long long>>();
      long long sum = 0;
      long long count = 0;
      for (const auto& v : vals) {
        if (v) {
          sum += *v;
          ++count;
        }
      }
      ours.push_back({QueryText(row[L"grp"]), std::to_string(vals.size()), std::to_string(count),
                      count ? std::to_string(sum) : "NULL"});
    }
    EXPECT_EQ(ours, ref.Query("SELECT grp, COUNT(*), COUNT(val), SUM(val) FROM t GROUP BY grp ORDER BY MIN(pos)"));

    // Grouped by a column with nulls: the cells' own ordering, nulls in one
    // group as SQL has them.
    std::vector<StringView> by_val = {StringView(L"val")};
    detail::GenericContainerEnumeratorImpl<const std::vector<StringView>> val_names(by_val);
    RecordSet by_value = set.ArrayAggregateImpl(val_names, StringView(L"grp"), StringView(L"grps"));
    std::vector<std::vector<std::string>> per_value;
    for (const Record& row : by_value) {
      const OptArray<long long>& grps = row[L"grps"].Ref<OptArray<long long>>();
      long long sum = 0;
      for (const auto& g : grps) sum += *g;
      per_value.push_back({QueryText(row[L"val"]), std::to_string(grps.size()), std::to_string(sum)});
    }
    EXPECT_EQ(per_value, ref.Query("SELECT val, COUNT(*), CAST(TOTAL(grp) AS INTEGER) FROM t GROUP BY val ORDER BY MIN(pos)"));
  }
}

// A comparison that fails part-way (contradiction, or an exception of its
// own) leaves every row in place and the key index valid.
// Grouping into nested record sets: groups in the order they first occur,
// each nested set holding its rows' value columns in row order, as SQLite
// selects them group by group.
TEST(RecordSetQuery, NestedAggregateEqualsSql) {
  std::mt19937 rng(11);
  for (const size_t n : {size_t{1}, size_t{2}, size_t{60}}) {
    Reference ref;
    const RecordSet set = RandomSet(rng, n, 5, ref);
    std::vector<StringView> groups = {StringView(L"grp")};
    detail::GenericContainerEnumeratorImpl<const std::vector<StringView>> names(groups);
    const RecordSet grouped = set.AggregateImpl(names, StringView(L"rows"), nullptr);
    ASSERT_EQ(grouped.Format()->Count(), 2u);
    EXPECT_EQ(Rows(grouped, {L"grp"}), ref.Query("SELECT grp FROM t GROUP BY grp ORDER BY MIN(pos)"));
    std::shared_ptr<const RecordFormat> nested_format;
    for (const Record& row : grouped) {
      const RecordSet& nested = row[L"rows"].Ref<RecordSet>();
      if (nested_format == nullptr) nested_format = nested.Format();
      EXPECT_EQ(nested.Format(), nested_format);  // one format for every group
      EXPECT_EQ(nested.Format()->Count(), 2u);
      EXPECT_EQ(Rows(nested, {L"id", L"val"}),
                ref.Query("SELECT id, val FROM t WHERE grp IS " + QueryText(row[L"grp"]) + " ORDER BY pos"));
    }
    // Named value columns, in the given order.
    std::vector<StringView> by_id = {StringView(L"id")};
    std::vector<StringView> chosen = {StringView(L"val"), StringView(L"grp")};
    detail::GenericContainerEnumeratorImpl<const std::vector<StringView>> id_names(by_id);
    detail::GenericContainerEnumeratorImpl<const std::vector<StringView>> value_names(chosen);
    const RecordSet by_ids = set.AggregateImpl(id_names, StringView(L"rows"), &value_names);
    EXPECT_EQ(Rows(by_ids, {L"id"}), ref.Query("SELECT id FROM t GROUP BY id ORDER BY MIN(pos)"));
    for (const Record& row : by_ids) {
      EXPECT_EQ(Rows(row[L"rows"].Ref<RecordSet>(), {L"val", L"grp"}),
                ref.Query("SELECT val, grp FROM t WHERE id IS " + QueryText(row[L"id"]) + " ORDER BY pos"));
    }
  }
  Reference ref;
  const RecordSet set = RandomSet(rng, 4, 2, ref);
  const struct {
    std::vector<StringView> groups;
    std::wstring outcome;
  } errors[] = {
      {{}, L"Exception: RecordSet::Aggregate: empty field set for aggregation specified"},
      {{StringView(L"nope")}, L"Exception: RecordSet::Aggregate: no field nope present"},
  };
  for (const auto& e : errors) {
    detail::GenericContainerEnumeratorImpl<const std::vector<StringView>> names(e.groups);
    EXPECT_EQ(Outcome([&] { set.AggregateImpl(names, StringView(L"rows"), nullptr); }), e.outcome);
  }
}

// The comparisons a sort made, as (id of the first row, id of the second).
std::vector<std::pair<long long, long long>>* g_compared = nullptr;

bool RecordedByGroup(const Record& a, const Record& b) {
  g_compared->emplace_back(a[size_t{0}].ToInt64(), b[size_t{0}].ToInt64());
  return a[size_t{1}].ToInt64() < b[size_t{1}].ToInt64();
}

TEST(RecordSetQuery, SortAsksTheStandardSortsComparisonsBothWays) {
  // Distinct ids, few groups: many rows compare equal, so the unstable
  // order of equal rows shows as well.
  struct Item {
    long long id;
    long long group;
  };
  std::mt19937 rng(11);
  std::vector<Item> items;
  for (long long id = 0; id < 300; ++id) items.push_back({id, static_cast<long long>(rng() % 5)});
  std::shuffle(items.begin(), items.end(), rng);
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64, 0);
  format->Add(L"group", ftInt16, 0);
  RecordSet original(format, L"id");
  for (const Item& item : items) {
    Record& row = original.AddRow();
    row[size_t{0}].Assign(item.id);
    row[size_t{1}].Assign(static_cast<short>(item.group));
  }
  original.SetKeyName(L"id");

  // The reference: std::sort of plain items, each comparison asked both
  // ways, recorded the same way.
  std::vector<std::pair<long long, long long>> expected_calls;
  std::vector<Item> reference = items;
  std::sort(reference.begin(), reference.end(), [&](const Item& a, const Item& b) {
    expected_calls.emplace_back(a.id, b.id);
    expected_calls.emplace_back(b.id, a.id);
    return a.group < b.group;
  });
  std::vector<long long> expected_order;
  for (const Item& item : reference) expected_order.push_back(item.id);

  const struct {
    const char* name;
    std::function<void(RecordSet&)> sort;
  } cases[] = {
      {"function pointer", [](RecordSet& set) { set.SortRows(&RecordedByGroup); }},
      {"std::function", [](RecordSet& set) { set.SortRowsFunc(&RecordedByGroup); }},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<long long, long long>> calls;
    g_compared = &calls;
    RecordSet set(original);
    c.sort(set);
    g_compared = nullptr;
    EXPECT_EQ(calls, expected_calls) << c.name;
    std::vector<long long> order;
    for (const Record& row : set) order.push_back(row[size_t{0}].ToInt64());
    EXPECT_EQ(order, expected_order) << c.name;
    for (size_t r = 0; r < set.Size(); ++r) {
      EXPECT_EQ(set.TryFindIndexByKey(expected_order[r]), boost::optional<size_t>(r)) << c.name;
    }
    std::vector<long long> untouched;
    for (const Record& row : original) untouched.push_back(row[size_t{0}].ToInt64());
    std::vector<long long> loaded;
    for (const Item& item : items) loaded.push_back(item.id);
    EXPECT_EQ(untouched, loaded) << c.name << ": the copy sorted alone";
  }
}

TEST(RecordSetQuery, FailedSortLeavesRowsAndIndex) {
  std::mt19937 rng(7);
  Reference ref;
  const RecordSet original = RandomSet(rng, 200, 5, ref);
  struct Case {
    const char* name;
    std::function<bool(const Record&, const Record&)> less;
    std::wstring outcome;
  };
  int calls = 0;
  const std::vector<Case> cases = {
      {"less or equal", [](const Record& a, const Record& b) { return !ByGroupThenValue(b, a); },
       L"Exception: Противоречивая сравнивающая функция."},
      {"throws after a while",
       [&calls](const Record& a, const Record& b) {
         if (++calls == 500) throw Exception(-1, L"stop");
         return ByGroupThenValue(a, b);
       },
       L"Exception: stop"},
  };
  for (const Case& c : cases) {
    RecordSet set(original);
    RecordSet other(original);
    log::testing::LogTestEnvironment capture;
    EXPECT_EQ(Outcome([&] { set.SortRowsFunc(c.less); }), c.outcome) << c.name;
    const std::vector<std::wstring> logged = capture.log->Messages();
    const bool contradiction = c.outcome.find(L"Противоречивая") != std::wstring::npos;
    EXPECT_EQ(std::count(logged.begin(), logged.end(), L"Ошибка сортировки."), contradiction ? 1 : 0)
        << c.name;
    EXPECT_TRUE(set == original) << c.name;
    EXPECT_TRUE(other == original) << c.name;
    for (const auto& key : ref.Query("SELECT id, MAX(pos) FROM t GROUP BY id")) {
      EXPECT_EQ(set.TryFindIndexByKey(std::stoll(key[0])), boost::optional<size_t>(std::stoul(key[1])))
          << c.name << " key " << key[0];
    }
  }
  RecordSet one(original);
  one.DelRows(1, one.Size());
  one.SortRowsFunc(cases[0].less);
  EXPECT_EQ(one.Size(), 1u);
  one.SortRows(nullptr);
  EXPECT_EQ(one.Size(), 1u);
  RecordSet two(original);
  EXPECT_THROW(two.SortRowsFunc(std::function<bool(const Record&, const Record&)>()), std::bad_function_call);
  EXPECT_THROW(two.SortRows(nullptr), std::bad_function_call);
  EXPECT_TRUE(two == original);
}

TEST(RecordSetQuery, FilterEdgesAndMetadataCopies) {
  std::mt19937 rng(3);
  Reference ref;
  RecordSet set = RandomSet(rng, 20, 3, ref);
  Record item;
  item.AddString(L"note", L"m");
  set.SetMetadata(item[size_t{0}]);
  Record missing;
  missing.AddInt32(L"absent", 1);
  RecordSet none = set.Filter(missing, 1);
  EXPECT_EQ(none.Size(), 0u);
  EXPECT_EQ(none.Format(), set.Format());
  EXPECT_EQ(none.KeyName(), L"id");
  EXPECT_EQ(none.MetadataItem(L"note").To<std::wstring>(), L"m");
  EXPECT_EQ(set.Filter(Record(), 0).Size(), 20u);
  EXPECT_EQ(Outcome([&] { set.Filter(Record(), 0).MetadataItem(L"note"); }),
            L"Exception: Метаданные с ключом \"note\" не заданы");
  RecordSet copy = set.FilterCopy([](const Record&) { return true; });
  EXPECT_EQ(copy.KeyName(), L"");
  EXPECT_EQ(copy.MetadataItem(L"note").To<std::wstring>(), L"m");
  EXPECT_EQ(Outcome([&] { set.MetadataItem(L""); }), L"Exception: Передан пустой ключ метаданных");
  Record replaced;
  replaced.AddInt64(L"note", 5);
  set.SetMetadata(replaced[size_t{0}]);
  EXPECT_EQ(set.Metadata().Count(), 1u);
  EXPECT_EQ(set.MetadataItem(L"note").To<long long>(), 5);
}

TEST(RecordSetQuery, ArrayAggregateTypesAndErrors) {
  auto format = CreateRecordFormat();
  format->Add(L"a", ftInt32, 0);
  format->Add(L"small", ftInt8, 0);
  format->Add(L"s", ftString, 0);
  format->Add(L"d", ftDouble, 0);
  RecordSet set(format, L"");
  for (int a : {1, 2, 1}) {
    Record& row = set.AddRow();
    row[L"a"].Assign(a);
    row[L"s"].Assign(StringView(L"t" + std::to_wstring(a)));
    if (a == 2) row[L"d"].Assign(0.5);
  }
  auto aggregate = [&](std::vector<StringView> groups, const wchar_t* value) {
    detail::GenericContainerEnumeratorImpl<const std::vector<StringView>> names(groups);
    return set.ArrayAggregateImpl(names, StringView(value), StringView(L"out"));
  };
  RecordSet strings = aggregate({StringView(L"a")}, L"s");
  EXPECT_EQ(ToString(strings), L"[{a: 1, out: [\"t1\",\"t1\"]}, {a: 2, out: [\"t2\"]}]");
  RecordSet doubles = aggregate({StringView(L"a")}, L"d");
  EXPECT_EQ(doubles.Format()->TypeOf(1), ftDoubleArray);
  EXPECT_FALSE(doubles[0][L"out"].Ref<OptArray<double>>()[0]);
  EXPECT_EQ(Outcome([&] { aggregate({StringView(L"a")}, L"small"); }),
            L"Exception: RecordSet::ArrayAggregate: type of field \"small\" (число целое 8 бит) does not support "
            L"aggregation to array");
  EXPECT_EQ(Outcome([&] { aggregate({}, L"s"); }),
            L"Exception: RecordSet::ArrayAggregate: empty field set for aggregation specified");
  EXPECT_EQ(Outcome([&] { aggregate({StringView(L"zz")}, L"s"); }),
            L"Exception: RecordSet::Aggregate: no field zz present");
  EXPECT_EQ(Outcome([&] { aggregate({StringView(L"a"), StringView(L"a")}, L"s"); }).substr(0, 30),
            L"Exception: Ошибка! Поле с имен");
}

}  // namespace
}  // namespace vuri
