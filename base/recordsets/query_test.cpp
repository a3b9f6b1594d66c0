// Joins of record sets, checked against SQLite's JOIN and LEFT JOIN on
// random tables with duplicate keys (SQLite serves only as the reference).

#include "base/fields/value_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/records/record_set.h"
#include "base/records/test_support.h"
#include "base/recordsets/query.h"
#include "base/recordsets/sqlite_reference.h"

namespace vuri {
namespace {

using testing::Outcome;

using Sql = testing::SqlReference;

std::string Text(const IField& f) { return f.IsNull() ? "NULL" : std::to_string(f.To<long long>()); }

// A table `name`(pos, id, <value>) of n rows with ids in [0, keys) and the
// same rows as a record set over (id, <value>).
RecordSet RandomTable(std::mt19937& rng, Sql& sql, const std::string& name, const std::wstring& value, size_t n,
                      int keys, FieldType id_type) {
  auto format = CreateRecordFormat();
  format->Add(L"id", id_type, 0);
  format->Add(value, ftInt64, 0);
  RecordSet set(format, L"");
  const std::string column(value.begin(), value.end());
  sql.Exec("CREATE TABLE " + name + "(pos INTEGER, id INTEGER, " + column + " INTEGER)");
  for (size_t r = 0; r < n; ++r) {
    Record& row = set.AddRow();
    row[L"id"].Assign(static_cast<long long>(rng() % keys));
    row[value].Assign(static_cast<long long>(rng() % 1000));
    sql.Exec("INSERT INTO " + name + " VALUES (" + std::to_string(r) + "," + Text(row[L"id"]) + "," +
             Text(row[value]) + ")");
  }
  return set;
}

std::vector<std::vector<std::string>> Rows(const RecordSet& set) {
  std::vector<std::vector<std::string>> out;
  for (const Record& row : set) {
    std::vector<std::string> texts;
    for (size_t c = 0; c < row.Count(); ++c) texts.push_back(Text(row[c]));
    out.push_back(texts);
  }
  return out;
}

std::vector<std::wstring> Columns(const RecordSet& set) {
  std::vector<std::wstring> out;
  for (size_t c = 0; c < set.Format()->Count(); ++c) out.push_back(set.Format()->FieldName(c));
  return out;
}

TEST(Query, JoinsEqualSqlOnRandomTablesWithDuplicateKeys) {
  std::mt19937 rng(31);
  // Integer keys take the sorted-vector path, real keys the ordered
  // multimap over the cells.
  for (const auto& sizes : std::vector<std::pair<size_t, size_t>>{{0, 5}, {5, 0}, {1, 1}, {30, 40}, {120, 90}})
  for (FieldType id_type : {ftInt64, ftInt32, ftDouble}) {
    SCOPED_TRACE(std::to_string(sizes.first) + " x " + std::to_string(sizes.second) + " type " +
                 std::to_string(id_type));
    Sql sql;
    const RecordSet l = RandomTable(rng, sql, "l", L"a", sizes.first, 12, id_type);
    const RecordSet r = RandomTable(rng, sql, "r", L"b", sizes.second, 12, id_type == ftDouble ? ftDouble : ftInt64);
    const std::map<std::wstring, std::wstring> on = {{L"id", L"id"}};

    RecordSet inner = Query().On(on).InnerJoin(l, r).Select();
    EXPECT_EQ(Columns(inner), std::vector<std::wstring>({L"id", L"a", L"b"}));
    EXPECT_EQ(Rows(inner), sql.Query("SELECT l.id, l.a, r.b FROM l JOIN r ON l.id = r.id ORDER BY l.pos, r.pos"));

    RecordSet left = Query().On(on).LeftJoin(l, r).Select();
    EXPECT_EQ(Rows(left),
              sql.Query("SELECT l.id, l.a, r.b FROM l LEFT JOIN r ON l.id = r.id ORDER BY l.pos, r.pos"));

    // A right join is the left join with the operands swapped; the columns
    // stay left part first.
    RecordSet right = Query().On(on).RightJoin(l, r).Select();
    EXPECT_EQ(Columns(right), std::vector<std::wstring>({L"a", L"id", L"b"}));
    EXPECT_EQ(Rows(right),
              sql.Query("SELECT l.a, r.id, r.b FROM r LEFT JOIN l ON l.id = r.id ORDER BY r.pos, l.pos"));

    // Chaining: (l inner r) left-joined with l again on a renamed column.
    Query chained;
    chained.On(on).InnerJoin(l, r);
    chained.On({{L"a", L"a"}}).FromRight({JKey(L"id", L"id2")}).LeftJoin(l);
    EXPECT_EQ(Rows(chained.Select()),
              sql.Query("SELECT x.id, x.a, x.b, l2.id FROM (SELECT l.pos AS lp, r.pos AS rp, l.id, l.a, r.b FROM l "
                        "JOIN r ON l.id = r.id) x LEFT JOIN l l2 ON x.a = l2.a ORDER BY x.lp, x.rp, l2.pos"));
  }
}

TEST(Query, Errors) {
  auto format = CreateRecordFormat();
  format->Add(L"a", ftInt64, 0);
  format->Add(L"x", ftInt64, 0);
  format->Add(L"name", ftString, 0);
  const RecordSet l(format, L"");
  auto other = CreateRecordFormat();
  other->Add(L"b", ftInt64, 0);
  other->Add(L"x", ftInt64, 0);
  other->Add(L"name", ftString, 0);
  const RecordSet r(other, L"");
  struct Case {
    const char* name;
    std::function<void(Query&)> run;
    std::wstring outcome;
  };
  const std::vector<Case> cases = {
      {"no keys", [&](Query& q) { q.InnerJoin(l, r); }, L"Exception: JoinRecordSet: no fields for join."},
      {"missing key", [&](Query& q) { q.On({{L"zz", L"b"}}).InnerJoin(l, r); },
       L"Exception: JoinRecordSet: no field \"zz\" present"},
      {"collision without defaults", [&](Query& q) { q.On({{L"a", L"b"}}).InnerJoin(l, r); },
       L"Exception: JoinRecordSet: collision on result format, field \"x\" already exists"},
      {"collision of a selected name",
       [&](Query& q) { q.On({{L"a", L"b"}}).FromRight({JKey(L"name")}).InnerJoin(l, r); },
       L"Exception: JoinRecordSet: collision on result format, field \"name\" already exists"},
      {"renamed column", [&](Query& q) { q.On({{L"a", L"b"}}).FromRight({JKey(L"x", L"x2")}).InnerJoin(l, r); },
       L"ok"},
      {"missing selected column",
       [&](Query& q) { q.On({{L"a", L"b"}}).FromRight({JKey(L"nope", L"n2")}).InnerJoin(l, r); },
       L"Exception: JoinRecordSet: no field \"nope\" present"},
      {"one operand without result", [&](Query& q) { q.On({{L"a", L"b"}}).InnerJoin(r); },
       L"Exception: JoinRecordSet: can`t merge without previous result."},
      {"select without result", [&](Query& q) { q.Select(); },
       L"Exception: JoinRecordSet: no previous result present."},
      {"second join without keys",
       [&](Query& q) {
         q.On({{L"a", L"b"}}).FromRight({JKey(L"b")}).InnerJoin(l, r);
         q.InnerJoin(l, r);
       },
       L"Exception: JoinRecordSet: no fields for join."},
  };
  for (const Case& c : cases) {
    Query q;
    EXPECT_EQ(Outcome([&] { c.run(q); }), c.outcome) << c.name;
  }
  Query q;
  q.On({{L"a", L"b"}}).FromRight({JKey(L"x", L"x2")}).InnerJoin(l, r);
  EXPECT_EQ(Columns(q.Select()), std::vector<std::wstring>({L"a", L"x", L"name", L"x2"}));
  // A failed join keeps the earlier result.
  EXPECT_NE(Outcome([&] { q.On({{L"zz", L"b"}}).InnerJoin(l, r); }), L"ok");
  EXPECT_EQ(Columns(q.Select()), std::vector<std::wstring>({L"a", L"x", L"name", L"x2"}));
}

}  // namespace
}  // namespace vuri
