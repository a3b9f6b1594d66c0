// Record sets against SQLite in memory on the same data in the same run
// (SQLite is the anchor only; it never backs a record set):
//
//   BM_RecordSetSort/N     / BM_SqliteOrderBy/N      sort by an int64 key, all
//                            rows delivered in order (building and freeing
//                            the set are not timed); BM_RecordSetSortByName
//                            the same with the key cell found by its name
//                            through a std::function; BM_VectorSort/N (std::sort
//                            of a vector of structs) is the floor, and
//                            BM_RecordPointerSort/N the cost of the same
//                            comparison on the rows without the check, and
//                            BM_CheckedPointerSortFloor<bytes>/N the sorting
//                            rules alone on plain rows of that size
//   BM_RecordSetFilter     / BM_SqliteWhere          10 % of 10^5 rows kept
//   BM_RecordSetGroup      / BM_SqliteGroupBy        10^5 rows into 10^3 groups
//   BM_RecordSetJoin       / BM_SqliteJoin           10^5 x 10^5 inner join
//   BM_RecordSetKeyLookup  / BM_UnorderedMapFind     key lookups of 10^5 rows
//
// Goal: never slower than SQLite.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "base/records/record_set.h"
#include "base/recordsets/query.h"

namespace {

using vuri::Record;
using vuri::RecordSet;

struct Row {
  long long id;
  long long grp;
  long long val;
};

// n rows: random id, grp in [0, 1000), val in [0, 100).
std::vector<Row> Data(size_t n, uint32_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<Row> rows(n);
  for (Row& r : rows) {
    r.id = static_cast<long long>(rng() % (n * 4));
    r.grp = static_cast<long long>(rng() % 1000);
    r.val = static_cast<long long>(rng() % 100);
  }
  return rows;
}

RecordSet SetOf(const std::vector<Row>& rows, const wchar_t* value_name = L"val") {
  auto format = vuri::CreateRecordFormat();
  format->Add(L"id", vuri::ftInt64, 0);
  format->Add(L"grp", vuri::ftInt64, 0);
  format->Add(value_name, vuri::ftInt64, 0);
  RecordSet set(format, L"");
  set.Reserve(rows.size());
  for (const Row& r : rows) {
    Record& row = set.AddRow();
    row[size_t{0}].Assign(r.id);
    row[size_t{1}].Assign(r.grp);
    row[size_t{2}].Assign(r.val);
  }
  return set;
}

class Db {
 public:
  Db() { sqlite3_open(":memory:", &db_); }
  ~Db() { sqlite3_close(db_); }
  void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  void Load(const char* table, const std::vector<Row>& rows) {
    Exec((std::string("CREATE TABLE ") + table + "(id INTEGER, grp INTEGER, val INTEGER)").c_str());
    Exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, (std::string("INSERT INTO ") + table + " VALUES (?, ?, ?)").c_str(), -1, &st, nullptr);
    for (const Row& r : rows) {
      sqlite3_bind_int64(st, 1, r.id);
      sqlite3_bind_int64(st, 2, r.grp);
      sqlite3_bind_int64(st, 3, r.val);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec("COMMIT");
  }
  // Runs the query to its end, reading every column of every row.
  long long Drain(const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    long long sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) sum += sqlite3_column_int64(st, c);
    }
    sqlite3_finalize(st);
    return sum;
  }

 private:
  sqlite3* db_ = nullptr;
};

bool ById(const Record& a, const Record& b) { return a[size_t{0}].ToInt64() < b[size_t{0}].ToInt64(); }

void BM_RecordSetSort(benchmark::State& state) {
  const std::vector<Row> data = Data(static_cast<size_t>(state.range(0)), 1);
  for (auto _ : state) {
    state.PauseTiming();
    RecordSet set = SetOf(data);
    state.ResumeTiming();
    set.SortRows(&ById);
    benchmark::DoNotOptimize(set.Row(0));
    state.PauseTiming();
    set = RecordSet();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecordSetSort)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The comparison a caller usually writes: the key cell found by its column
// name in each row.
bool ByIdName(const Record& a, const Record& b) { return a[L"id"].ToInt64() < b[L"id"].ToInt64(); }

void BM_RecordSetSortByName(benchmark::State& state) {
  const std::vector<Row> data = Data(static_cast<size_t>(state.range(0)), 1);
  for (auto _ : state) {
    state.PauseTiming();
    RecordSet set = SetOf(data);
    state.ResumeTiming();
    set.SortRowsFunc([](const Record& a, const Record& b) { return ByIdName(a, b); });
    benchmark::DoNotOptimize(set.Row(0));
    state.PauseTiming();
    set = RecordSet();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecordSetSortByName)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SqliteOrderBy(benchmark::State& state) {
  Db db;
  db.Load("t", Data(static_cast<size_t>(state.range(0)), 1));
  for (auto _ : state) benchmark::DoNotOptimize(db.Drain("SELECT id, grp, val FROM t ORDER BY id"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SqliteOrderBy)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_VectorSort(benchmark::State& state) {
  const std::vector<Row> source = Data(static_cast<size_t>(state.range(0)), 1);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Row> rows = source;
    state.ResumeTiming();
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VectorSort)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same rows sorted as plain pointers with the same comparison, called
// once per comparison: what the record access itself costs.
void BM_RecordPointerSort(benchmark::State& state) {
  const RecordSet source = SetOf(Data(static_cast<size_t>(state.range(0)), 1));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<const Record*> rows;
    rows.reserve(source.Size());
    for (const Record& row : source) rows.push_back(&row);
    state.ResumeTiming();
    std::sort(rows.begin(), rows.end(), [](const Record* a, const Record* b) { return ById(*a, *b); });
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecordPointerSort)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// What the sorting rules cost by themselves: the rows are plain structs,
// sorted as pointers by the standard sort, and every comparison asks a
// comparison function that the compiler cannot see through, both ways (a
// then b, b then a), as a record set's sort must. RowBytes is the room one
// row takes: 24 is the three numbers alone, 304 what a record set's row of
// three integer columns takes with its record, fields and values (measured
// on this build). No record set can sort faster than the first.
template <size_t RowBytes>
struct PaddedRow {
  long long id;
  char rest[RowBytes - sizeof(long long)];
};

template <size_t RowBytes>
bool PaddedById(const PaddedRow<RowBytes>& a, const PaddedRow<RowBytes>& b) {
  return a.id < b.id;
}

template <size_t RowBytes>
void BM_CheckedPointerSortFloor(benchmark::State& state) {
  using R = PaddedRow<RowBytes>;
  const std::vector<Row> data = Data(static_cast<size_t>(state.range(0)), 1);
  std::vector<R> source(data.size());
  for (size_t i = 0; i < data.size(); ++i) source[i].id = data[i].id;
  static bool (*volatile hidden)(const R&, const R&) = &PaddedById<RowBytes>;
  bool (*const less)(const R&, const R&) = hidden;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<const R*> rows;
    rows.reserve(source.size());
    for (const R& row : source) rows.push_back(&row);
    state.ResumeTiming();
    std::sort(rows.begin(), rows.end(), [less](const R* a, const R* b) {
      const bool ab = less(*a, *b);
      const bool ba = less(*b, *a);
      if (ab && ba) std::abort();
      return ab;
    });
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_TEMPLATE(BM_CheckedPointerSortFloor, 24)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CheckedPointerSortFloor, 304)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

constexpr size_t kRows = 100000;

void BM_RecordSetFilter(benchmark::State& state) {
  const RecordSet set = SetOf(Data(kRows, 2));
  for (auto _ : state) {
    RecordSet kept = set.FilterCopy([](const Record& r) { return r[size_t{2}].ToInt64() < 10; });
    benchmark::DoNotOptimize(kept.Size());
  }
}
BENCHMARK(BM_RecordSetFilter)->Unit(benchmark::kMillisecond);

void BM_SqliteWhere(benchmark::State& state) {
  Db db;
  db.Load("t", Data(kRows, 2));
  for (auto _ : state) benchmark::DoNotOptimize(db.Drain("SELECT id, grp, val FROM t WHERE val < 10"));
}
BENCHMARK(BM_SqliteWhere)->Unit(benchmark::kMillisecond);

void BM_RecordSetGroup(benchmark::State& state) {
  const RecordSet set = SetOf(Data(kRows, 3));
  const std::vector<vuri::StringView> groups = {vuri::StringView(L"grp")};
  for (auto _ : state) {
    vuri::detail::GenericContainerEnumeratorImpl<const std::vector<vuri::StringView>> names(groups);
    RecordSet grouped = set.ArrayAggregateImpl(names, vuri::StringView(L"val"), vuri::StringView(L"vals"));
    benchmark::DoNotOptimize(grouped.Size());
  }
}
BENCHMARK(BM_RecordSetGroup)->Unit(benchmark::kMillisecond);

void BM_SqliteGroupBy(benchmark::State& state) {
  Db db;
  db.Load("t", Data(kRows, 3));
  for (auto _ : state) {
    benchmark::DoNotOptimize(db.Drain("SELECT grp, COUNT(*), SUM(val) FROM t GROUP BY grp"));
  }
}
BENCHMARK(BM_SqliteGroupBy)->Unit(benchmark::kMillisecond);

void BM_RecordSetJoin(benchmark::State& state) {
  const RecordSet left = SetOf(Data(kRows, 4), L"a");
  const RecordSet right = SetOf(Data(kRows, 5), L"b");
  for (auto _ : state) {
    vuri::Query q;
    q.On({{L"id", L"id"}}).FromRight({vuri::JKey(L"b")}).InnerJoin(left, right);
    benchmark::DoNotOptimize(q.Select().Size());
  }
}
BENCHMARK(BM_RecordSetJoin)->Unit(benchmark::kMillisecond);

void BM_SqliteJoin(benchmark::State& state) {
  Db db;
  db.Load("l", Data(kRows, 4));
  db.Load("r", Data(kRows, 5));
  for (auto _ : state) {
    benchmark::DoNotOptimize(db.Drain("SELECT l.id, l.grp, l.val, r.val FROM l JOIN r ON l.id = r.id"));
  }
}
BENCHMARK(BM_SqliteJoin)->Unit(benchmark::kMillisecond);

void BM_RecordSetKeyLookup(benchmark::State& state) {
  const std::vector<Row> rows = Data(kRows, 6);
  RecordSet set = SetOf(rows);
  set.SetKeyName(L"id");
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(set.TryFindRowByKey(rows[i].id));
    i = (i + 1) % rows.size();
  }
}
BENCHMARK(BM_RecordSetKeyLookup);

void BM_UnorderedMapFind(benchmark::State& state) {
  const std::vector<Row> rows = Data(kRows, 6);
  std::unordered_map<long long, size_t> index;
  for (size_t r = 0; r < rows.size(); ++r) index[rows[r].id] = r;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.find(rows[i].id));
    i = (i + 1) % rows.size();
  }
}
BENCHMARK(BM_UnorderedMapFind);

}  // namespace
BENCHMARK_MAIN();
