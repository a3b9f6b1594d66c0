// Storage, rows, keys and the cursor face of record sets.

#include "base/fields/value_types.h"

#include <gtest/gtest.h>

#include <boost/optional/optional_io.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/records/record_set.h"
#include "base/records/test_support.h"

namespace vuri {
namespace {

using testing::Outcome;

std::shared_ptr<const RecordFormat> IdNameFormat() {
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64, 0);
  format->Add(L"name", ftString, 0);
  return format;
}

// A set over IdNameFormat with one row per id (name "n<id>"); ids < 0 are
// null.
RecordSet MakeSet(const std::vector<long long>& ids, const std::wstring& key = L"id") {
  RecordSet set(IdNameFormat(), key);
  for (long long id : ids) {
    Record row(set.Format());
    if (id >= 0) row[L"id"].Assign(id);
    row[L"name"].Assign(StringView(L"n" + std::to_wstring(id)));
    set.AddRow(row);
  }
  return set;
}

Record KeyRow(const RecordSet& set, long long id) {
  Record row(set.Format());
  row[L"id"].Assign(id);
  return row;
}

std::vector<long long> Ids(const RecordSet& set) {
  std::vector<long long> out;
  for (const Record& row : set) out.push_back(row[L"id"].IsNull() ? -1 : row[L"id"].To<long long>());
  return out;
}

// Every row with a key must be found by it (the last one of equal keys).
void ExpectIndexComplete(const RecordSet& set, const std::string& where) {
  std::map<long long, size_t> expected;
  for (size_t r = 0; r < set.Size(); ++r) {
    if (set[r][L"id"].IsNotNull()) expected[set[r][L"id"].To<long long>()] = r;
  }
  for (const auto& entry : expected) {
    EXPECT_EQ(set.TryFindIndexByKey(entry.first), boost::optional<size_t>(entry.second))
        << where << ": key " << entry.first;
  }
}

TEST(RecordSetRows, DefaultSetHasEmptyFormatAndNoData) {
  RecordSet set;
  EXPECT_EQ(set.Size(), 0u);
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_EQ(set.Format()->Count(), 0u);
  EXPECT_FALSE(set.Next());
  EXPECT_EQ(Outcome([&] { set.Data(); }), L"Exception: Курсор не содержит данных!");
  EXPECT_EQ(ToString(set), L"[]");
}

TEST(RecordSetRows, BoundsAndArgumentErrors) {
  const std::wstring rows3 = L"Exception: Выход за границы набора данных. Запрошена строка 3, всего строк 3";
  struct Case {
    const char* name;
    std::vector<long long> ids;
    std::function<void(RecordSet&)> op;
    std::wstring outcome;
    std::vector<long long> after;
  };
  const std::vector<Case> cases = {
      {"insert at size appends", {1, 2, 3}, [](RecordSet& s) { s.InsRow(3, KeyRow(s, 9)); }, L"ok", {1, 2, 3, 9}},
      {"insert past size", {1, 2, 3}, [](RecordSet& s) { s.InsRow(4); }, rows3, {1, 2, 3}},
      {"insert first", {1, 2}, [](RecordSet& s) { s.InsRow(0, KeyRow(s, 0)); }, L"ok", {0, 1, 2}},
      {"insert owned record", {1, 2},
       [](RecordSet& s) { s.InsRow(1, std::make_unique<Record>(KeyRow(s, 5))); }, L"ok", {1, 5, 2}},
      {"insert empty row", {1, 2}, [](RecordSet& s) { s.InsRow(1); }, L"ok", {1, -1, 2}},
      {"delete empty range of empty set", {}, [](RecordSet& s) { s.DelRows(0, 0); }, L"ok", {}},
      {"delete range at the end", {1, 2},
       [](RecordSet& s) { s.DelRows(2, 2); },
       L"Exception: Выход за границы набора данных. Запрошена строка 2, всего строк 2", {1, 2}},
      {"reversed range", {1, 2, 3, 4, 5}, [](RecordSet& s) { s.DelRows(2, 1); },
       L"Exception: Ошибочная пара индексов передана в RecordSet::DelRows. Индекс начала интервала 2 больше индекса "
       L"конца интервала 1",
       {1, 2, 3, 4, 5}},
      {"range past the end", {1, 2, 3}, [](RecordSet& s) { s.DelRows(1, 4); }, rows3, {1, 2, 3}},
      {"range in the middle", {1, 2, 3, 4}, [](RecordSet& s) { s.DelRows(1, 3); }, L"ok", {1, 4}},
      {"swap past the end", {1, 2, 3},
       [](RecordSet& s) { s.SwapRows(0, 7); },
       L"Exception: Выход за границы набора данных. Запрошена строка 7, всего строк 3", {1, 2, 3}},
      {"swap", {1, 2, 3}, [](RecordSet& s) { s.SwapRows(0, 2); }, L"ok", {3, 2, 1}},
      {"delete one past the end", {1, 2, 3}, [](RecordSet& s) { s.DelRow(3); }, rows3, {1, 2, 3}},
      {"row past the end", {1, 2, 3}, [](RecordSet& s) { s.Row(3); }, rows3, {1, 2, 3}},
      {"foreign iterator", {1, 2},
       [](RecordSet& s) {
         RecordSet other = MakeSet({1});
         s.DelRow(other.begin());
       },
       L"Exception: RecordSet::DelRow: iterator does not belong to this RecordSet", {1, 2}},
      {"foreign 'to' iterator", {1, 2},
       [](RecordSet& s) {
         RecordSet other = MakeSet({1});
         s.DelRows(s.begin(), other.end());
       },
       L"Exception: RecordSet::DelRows: 'to' iterator does not belong to this RecordSet", {1, 2}},
      {"iterator range", {1, 2, 3}, [](RecordSet& s) { s.DelRows(s.begin(), s.begin() + 2); }, L"ok", {3}},
      {"foreign record", {1, 2},
       [](RecordSet& s) {
         Record stranger(s.Format());
         s.DelRow(stranger);
       },
       L"Exception: Ошибка удаления записи: запись не принадлежит данному набору.", {1, 2}},
      {"own record", {1, 2, 3}, [](RecordSet& s) { s.DelRow(s.Row(1)); }, L"ok", {1, 3}},
      {"clear", {1, 2, 3}, [](RecordSet& s) { s.Clear(); }, L"ok", {}},
  };
  for (const Case& c : cases) {
    RecordSet set = MakeSet(c.ids);
    EXPECT_EQ(Outcome([&] { c.op(set); }), c.outcome) << c.name;
    EXPECT_EQ(Ids(set), c.after) << c.name;
    ExpectIndexComplete(set, c.name);
  }
}

TEST(RecordSetRows, BoundsErrorsCarryTheirCodes) {
  RecordSet set = MakeSet({1, 2, 3, 4, 5});
  try {
    set.Row(9);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorCode(), 0);
    EXPECT_FALSE(e.ErrorUserMessage().empty());
  }
  try {
    set.DelRows(2, 1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorCode(), -1);
  }
}

// Deleting rows of equal keys, in every position, keeps each remaining key
// findable at the last row that holds it.
TEST(RecordSetRows, DeletingOneOfEqualKeysKeepsTheOtherFindable) {
  struct Case {
    const char* name;
    std::vector<long long> ids;
    size_t from, to;
    std::vector<long long> after;
  };
  const std::vector<Case> cases = {
      {"later of two", {7, 7}, 1, 2, {7}},
      {"earlier of two", {7, 7}, 0, 1, {7}},
      {"later of two among others", {7, 1, 7, 2}, 2, 3, {7, 1, 2}},
      {"middle of three", {7, 7, 7}, 1, 2, {7, 7}},
      {"range with both ends equal", {3, 7, 3, 7, 4}, 2, 4, {3, 7, 4}},
      {"range holding two equal keys", {7, 7, 7, 1}, 1, 3, {7, 1}},
  };
  for (const Case& c : cases) {
    RecordSet set = MakeSet(c.ids);
    set.DelRows(c.from, c.to);
    EXPECT_EQ(Ids(set), c.after) << c.name;
    ExpectIndexComplete(set, c.name);
  }
  RecordSet set = MakeSet({7, 7});
  set.DelRow(1);
  EXPECT_EQ(set.RowByKey(7)[L"name"].To<std::wstring>(), L"n7");
  set = MakeSet({5, 7, 7});
  set.Filter([](const Record& r) { return r[L"name"].To<std::wstring>() != L"n7"; });
  EXPECT_EQ(Ids(set), std::vector<long long>({5}));
  EXPECT_FALSE(set.TryFindRowByKey(7));
}

TEST(RecordSetRows, CopiesAreIndependentAndKeepTheirKeys) {
  RecordSet a = MakeSet({1, 2});
  RecordSet b(a);
  EXPECT_TRUE(a.SharesRowsWith(b));
  Record row(a.Format());
  row[L"id"].Assign(3LL);
  b.AddRow(row);
  EXPECT_FALSE(a.SharesRowsWith(b));
  EXPECT_EQ(Ids(a), std::vector<long long>({1, 2}));
  EXPECT_EQ(Ids(b), std::vector<long long>({1, 2, 3}));
  ExpectIndexComplete(a, "original");
  ExpectIndexComplete(b, "copy");
  EXPECT_FALSE(a.TryFindRowByKey(3));
  // A row changed through one copy does not show in the other.
  b.Row(0)[L"name"].Assign(StringView(L"changed"));
  EXPECT_EQ(a[0][L"name"].To<std::wstring>(), L"n1");
  // A row reference taken while shared is not a row of the detached set.
  RecordSet c(a);
  const Record& shared_row = static_cast<const RecordSet&>(a).Row(0);
  EXPECT_EQ(Outcome([&] { a.DelRow(const_cast<Record&>(shared_row)); }),
            L"Exception: Ошибка удаления записи: запись не принадлежит данному набору.");
  EXPECT_EQ(c.Size(), 2u);
}

TEST(RecordSetRows, AddingRecordsOfTheSameOrAnotherFormat) {
  RecordSet set = MakeSet({});
  Record same(set.Format());
  same[L"id"].Assign(1LL);
  set.AddRow(same);
  same[L"id"].Assign(2LL);
  EXPECT_EQ(set[0][L"id"].To<long long>(), 1);

  Record subset;
  subset.AddInt32(L"id", 5);
  set.AddRow(subset);
  EXPECT_EQ(set[1][L"id"].To<long long>(), 5);
  EXPECT_TRUE(set[1][L"name"].IsNull());
  EXPECT_EQ(set.IndexByKey(5), 1u);

  Record extra;
  extra.AddInt64(L"id", 6);
  extra.AddInt64(L"other", 1);
  EXPECT_EQ(Outcome([&] { set.AddRow(extra); }),
            L"Exception: Поле \"other\" отсутствует в RecordSet'е! В RecordSet можно добавлять только записи, "
            L"имеющие тот же формат, что и RecordSet.");
  EXPECT_EQ(set.Size(), 2u);

  Record moved(set.Format());
  moved[L"id"].Assign(8LL);
  set.AddRow(std::move(moved));
  EXPECT_EQ(set[2][L"id"].To<long long>(), 8);
  EXPECT_EQ(set.IndexByKey(8), 2u);
}

TEST(RecordSetRows, ExtendMatchesColumnsByName) {
  RecordSet target = MakeSet({});
  auto wide = CreateRecordFormat();
  wide->Add(L"extra", ftInt32, 0);
  wide->Add(L"name", ftString, 0);
  wide->Add(L"id", ftInt64, 0);
  RecordSet source(wide, L"");
  for (long long id : {1LL, 2LL}) {
    Record& row = source.AddRow();
    row[L"id"].Assign(id);
    row[L"extra"].Assign(7);
  }
  target.Extend(source);
  EXPECT_EQ(Ids(target), std::vector<long long>({1, 2}));
  EXPECT_EQ(target.IndexByKey(2), 1u);

  auto narrow = CreateRecordFormat();
  narrow->Add(L"id", ftInt64, 0);
  RecordSet lacking(narrow, L"");
  lacking.AddRow()[L"id"].Assign(3LL);
  EXPECT_EQ(Outcome([&] { target.Extend(lacking); }),
            L"Exception: RecordSet with fields \"{ \"id\" : \"Число целое\"  ,  \"name\" : \"Строка\" }\" cannot be "
            L"extended with recordset with fields \"{ \"id\" : \"Число целое\" }\" because there is no field "
            L"\"name\"");
  EXPECT_EQ(target.Size(), 2u);
  target.Extend(target);
  EXPECT_EQ(Ids(target), std::vector<long long>({1, 2, 1, 2}));
}

TEST(RecordSetRows, KeyLookups) {
  RecordSet unkeyed = MakeSet({}, L"");
  const std::wstring no_key = L"Exception: Поле ключа записи не задано для данной выборки.";
  EXPECT_EQ(Outcome([&] { unkeyed.RowByKey(1); }), no_key);
  EXPECT_EQ(Outcome([&] { unkeyed.TryFindRowByKey(1); }), no_key);

  RecordSet set = MakeSet({4, 9, 4});
  EXPECT_EQ(set.IndexByKey(4), 2u);
  EXPECT_EQ(Outcome([&] { set.IndexByKey(5); }),
            L"Exception: Не найдена запись в выборке по указанному ключу: \"id\" = 5");
  set.Row(1)[L"id"].Assign(10LL);
  EXPECT_FALSE(set.TryFindIndexByKey(10));
  EXPECT_TRUE(set.TryFindIndexByKey(9));
  set.SetKeyName(L"id");
  EXPECT_EQ(set.TryFindIndexByKey(10), boost::optional<size_t>(1));
  EXPECT_FALSE(set.TryFindIndexByKey(9));
  set.SetKeyName(L"missing");
  EXPECT_FALSE(set.TryFindIndexByKey(10));
}

// A set whose key name names no column indexes no column, also after its
// format grew in place by a column at the position the missing key had.
TEST(RecordSetRows, UnkeyedSetStaysUnkeyedWhenItsFormatGrows) {
  for (const std::wstring key : {L"", L"missing"}) {
    SCOPED_TRACE(::testing::PrintToString(key));
    auto format = CreateRecordFormat();
    format->Add(L"id", ftInt64, 0);
    RecordSet set(format, key);
    set.AddRow();
    format->Add(L"note", ftString, 0);
    Record row(set.Format());
    row[L"id"].Assign(1LL);
    row[L"note"].Assign(StringView(L"7x"));
    EXPECT_EQ(Outcome([&] { set.AddRow(row); }), L"ok");
    ASSERT_EQ(set.Size(), 2u);
    if (!key.empty()) {
      EXPECT_FALSE(set.TryFindIndexByKey(7));
    }
    row[L"note"].Assign(StringView(L"7"));
    set.AddRow(row);
    if (!key.empty()) {
      EXPECT_FALSE(set.TryFindIndexByKey(7));
    }
  }
}

TEST(RecordSetRows, CursorFaceAndSnapshotCursors) {
  RecordSet set = MakeSet({1, 2, 3});
  std::vector<long long> first;
  while (set.Next()) first.push_back(set.Data()[L"id"].To<long long>());
  EXPECT_EQ(first, std::vector<long long>({1, 2, 3}));
  EXPECT_FALSE(set.Next());

  std::shared_ptr<ICursor> cursor = set.Cursor();
  EXPECT_EQ(cursor->InnerRecordSet()->Size(), 3u);
  EXPECT_EQ(Outcome([&] { cursor->Data(); }), L"Exception: Курсор не содержит данных!");
  set.AddRow()[L"id"].Assign(4LL);
  set.Row(0)[L"id"].Assign(100LL);
  std::vector<long long> seen;
  while (cursor->Next()) seen.push_back(cursor->Data()[L"id"].To<long long>());
  EXPECT_EQ(seen, std::vector<long long>({1, 2, 3}));
  EXPECT_EQ(cursor->Data()[L"id"].To<long long>(), 3);
  EXPECT_EQ(cursor->CurrentAvailableRows(), 3u);
  std::shared_ptr<ICursor> clone = cursor->Clone();
  ASSERT_TRUE(clone->Next());
  EXPECT_EQ(clone->Data()[L"id"].To<long long>(), 1);

  std::shared_ptr<ICursor> fixed = set.StaticCursor();
  EXPECT_EQ(fixed, set.StaticCursor());
  ASSERT_TRUE(fixed->Next());
  ASSERT_TRUE(set.StaticCursor()->Next());
  EXPECT_EQ(fixed->Data()[L"id"].To<long long>(), 2);

  RecordSet empty = MakeSet({});
  std::shared_ptr<ICursor> none = empty.Cursor();
  EXPECT_FALSE(none->Next());
  EXPECT_EQ(Outcome([&] { none->Data(); }), L"Exception: Курсор не содержит данных!");
}

TEST(RecordSetRows, ReadingPartWayThenCopyingStartsTheReaderAgain) {
  RecordSet set = MakeSet({1, 2, 3});
  ASSERT_TRUE(set.Next());
  ASSERT_TRUE(set.Next());
  RecordSet copy(set);
  ASSERT_TRUE(set.Next());
  EXPECT_EQ(set.Data()[L"id"].To<long long>(), 1);
  ASSERT_TRUE(copy.Next());
  EXPECT_EQ(copy.Data()[L"id"].To<long long>(), 3);
}

TEST(RecordSetRows, BuildingFromCursors) {
  RecordSet source = MakeSet({1, 2, 3});
  std::shared_ptr<ICursor> cursor = source.Cursor();
  ASSERT_TRUE(cursor->Next());
  std::shared_ptr<RecordSet> from_clone = RecordSet::Create(*cursor, L"id");
  EXPECT_EQ(Ids(*from_clone), std::vector<long long>({1, 2, 3}));
  EXPECT_EQ(cursor->Data()[L"id"].To<long long>(), 1);
  RecordSet read(*cursor, L"id");
  EXPECT_EQ(Ids(read), std::vector<long long>({2, 3}));
  EXPECT_FALSE(cursor->Next());
  EXPECT_EQ(read.IndexByKey(3), 1u);
  EXPECT_EQ(Outcome([] { RecordSet(std::shared_ptr<ICursor>(), L""); }),
            L"Exception: Ошибка конструирования списка записей! Отсутствуют требуемые входные данные!");
}

TEST(RecordSetRows, EqualityIgnoresKeysAndCopyingRowsOutChecksFormats) {
  RecordSet a = MakeSet({1, 2}, L"id");
  RecordSet b = MakeSet({1, 2}, L"");
  EXPECT_TRUE(a == b);
  b.Row(1)[L"name"].Assign(StringView(L"x"));
  EXPECT_FALSE(a == b);

  Record out(IdNameFormat());
  EXPECT_TRUE(a.Row(1, out));
  EXPECT_EQ(out[L"id"].To<long long>(), 2);
  Record other;
  other.AddInt64(L"id", 0);
  try {
    a.Row(0, other);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Форматы записей не совпадают");
    EXPECT_EQ(e.ErrorCode(), 1);
  }
}

}  // namespace
}  // namespace vuri
