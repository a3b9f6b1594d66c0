#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/records/small_index_array.h"
#include "base/records/test_support.h"

namespace vuri {
namespace {

using testing::Outcome;

const std::wstring kMustOwn = L"RecordMustOwnFormat: Запись должна иметь собственный формат для добавления записей!";

std::shared_ptr<const RecordFormat> SharedFormat() {
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64);
  format->Add(L"name", ftString);
  format->Add(L"price", ftMoney);
  return format;
}

Record Sample() {
  Record r;
  r.AddInt64(L"id", 1);
  r.AddString(L"name", L"first");
  r.AddDouble(L"ratio", 0.5);
  return r;
}

TEST(Record, CopiesShareStorageUntilOneChanges) {
  Record a = Sample();
  Record b(a);
  EXPECT_TRUE(a.SharesStorageWith(b));
  const Record& const_b = b;
  EXPECT_EQ(const_b[L"name"].To<std::wstring>(), L"first");
  EXPECT_TRUE(a.SharesStorageWith(b));
  b[L"name"].From(L"second");
  EXPECT_FALSE(a.SharesStorageWith(b));
  EXPECT_EQ(a[L"name"].To<std::wstring>(), L"first");
  EXPECT_EQ(b[L"name"].To<std::wstring>(), L"second");
  a.AddBoolean(L"flag", true);
  EXPECT_EQ(a.Count(), 4u);
  EXPECT_EQ(b.Count(), 3u);
  EXPECT_TRUE(b.IsOwnFormat());
}

TEST(Record, SharedFormatAllowsValuesOnly) {
  Record r(SharedFormat());
  EXPECT_FALSE(r.IsOwnFormat());
  r[L"id"].Assign(5LL);
  const auto before = r.Format();
  EXPECT_EQ(Outcome([&] { r.AppendField(L"extra", ftInt64); }), kMustOwn);
  EXPECT_EQ(Outcome([&] { r.RenameField(L"id", L"key"); }), kMustOwn);
  EXPECT_EQ(Outcome([&] { r.Remove(L"id"); }), kMustOwn);
  EXPECT_EQ(Outcome([&] { r.Reserve(10); }), kMustOwn);
  EXPECT_EQ(r.Count(), 3u);
  EXPECT_EQ(r[L"id"].To<long long>(), 5);
  r.CopyOwnFormat();
  r.AppendField(L"extra", ftInt64);
  EXPECT_EQ(before->Count(), 3u);
  EXPECT_EQ(r.Count(), 4u);
  EXPECT_EQ(r[L"id"].To<long long>(), 5);
}

TEST(Record, ReserveRebindsTheFields) {
  Record r = Sample();
  r.Reserve(64);
  EXPECT_EQ(r[L"name"].FieldName(), L"name");
  EXPECT_EQ(r[L"name"].To<std::wstring>(), L"first");
  r[L"id"].Assign(9LL);
  r.Reserve(2);
  EXPECT_EQ(r[L"id"].FieldName(), L"id");
  EXPECT_EQ(ToString(r), L"{id: 9, name: \"first\", ratio: 0.5}");
}

// A record that owns its format changes a copy of it while anything else
// holds it; the records over the old format keep their fields.
TEST(Record, SharedOwnFormatIsNeverChangedInPlace) {
  Record owner = Sample();
  Record user(owner.Format());
  owner.AddInt64(L"added", 7);
  EXPECT_EQ(user.Count(), 3u);
  owner.Reserve(100);
  for (int i = 0; i < 20; ++i) owner.AddInt64(L"more" + std::to_wstring(i), i);
  ASSERT_EQ(user.Count(), 3u);
  for (size_t i = 0; i < user.Count(); ++i) EXPECT_EQ(user[i].FieldName(), owner.FieldName(i));
  EXPECT_EQ(ToString(user), L"{id: null, name: null, ratio: null}");
  EXPECT_EQ(owner.Count(), 24u);
  EXPECT_EQ(owner[L"more19"].To<long long>(), 19);

  struct Case {
    const char* name;
    std::function<void(Record&)> change;
  };
  const Case cases[] = {
      {"append", [](Record& r) { r.AppendField(L"extra", ftInt64); }},
      {"append a field format", [](Record& r) { r.AppendField(*CreateFieldFormat(L"copy", ftInt64, 0)); }},
      {"reserve", [](Record& r) { r.Reserve(50); }},
      {"rename", [](Record& r) { r.RenameField(L"name", L"title"); }},
      {"remove", [](Record& r) { r.Remove(L"name"); }},
      {"precision", [](Record& r) { r.SetPrecision(2, 4); }},
      {"default", [](Record& r) {
         IField& f = r.AppendField(L"d", ftInt64);
         const std::shared_ptr<const RecordFormat> later = r.Format();
         Record value;
         value.AddInt64(L"v", 3);
         r.SetAppendedDefaultValue(f, value[size_t{0}]);
         EXPECT_EQ(ToString(Record(later)), L"{id: null, name: null, price: null, d: null}");
         EXPECT_EQ(ToString(Record(r.Format())), L"{id: null, name: null, price: null, d: 3}");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto format = CreateRecordFormat();
    format->Add(L"id", ftInt64);
    format->Add(L"name", ftString);
    format->Add(L"price", ftMoney);
    Record record(std::move(format));
    record[L"name"].From(L"n");
    const std::shared_ptr<const RecordFormat> held = record.Format();
    const int precision_before = held->FormatOf(2).Precision();
    Record user_of_held(held);
    user_of_held[L"name"].From(L"u");
    c.change(record);
    EXPECT_EQ(held->Count(), 3u);
    EXPECT_EQ(held->FieldName(1), L"name");
    EXPECT_EQ(held->FormatOf(2).Precision(), precision_before);
    EXPECT_EQ(ToString(user_of_held), L"{id: null, name: \"u\", price: null}");
    EXPECT_TRUE(record.IsOwnFormat());
    EXPECT_NE(record.Format(), held);
    EXPECT_EQ(record[L"id"].FieldName(), L"id");
  }
}

// The call forms of the record's public surface.
TEST(Record, PublicSurfaceCallForms) {
  Record r = Sample();
  const Record& cr = r;
  // A literal 0 is an index.
  EXPECT_EQ(r[0].FieldName(), L"id");
  EXPECT_EQ(cr[0].To<long long>(), 1);
  EXPECT_EQ(r[L"name"].To<std::wstring>(), L"first");

  std::vector<std::wstring> names;
  for (Record::Iterator it = r.Begin(); it != r.End(); ++it) names.push_back(it.FieldName());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"id", L"name", L"ratio"}));
  names.clear();
  for (const IField& f : cr) names.push_back(f.FieldName());
  EXPECT_EQ(names.size(), 3u);
  Record::ConstIterator c = cr.cbegin();
  EXPECT_EQ((c++)->To<long long>(), 1);
  EXPECT_EQ((*c).FieldName(), L"name");
  EXPECT_EQ((--c).FieldName(), L"id");
  EXPECT_TRUE(c == cr.begin());
  EXPECT_TRUE(Record::Iterator() == Record::Iterator());
  Record other = Sample();
  EXPECT_TRUE(r.begin() != other.begin());
  EXPECT_EQ(std::distance(r.begin(), r.end()), 3);

  // Nested formats, read-only and changeable.
  auto nested = CreateRecordFormat();
  nested->Add(L"v", ftInt64);
  const std::shared_ptr<const RecordFormat> shared_nested = nested;
  r.AppendField(std::wstring(L"child"), ftRecord, shared_nested, 0);
  EXPECT_EQ(r.NestedRecFormat(L"child"), shared_nested);
  EXPECT_EQ(r.OwnNestedRecFormat(L"child"), nullptr);
  r.AppendField(std::wstring(L"rows"), ftRecordSet, CreateRecordFormat(), 0);
  ASSERT_NE(r.OwnNestedRecFormat(L"rows"), nullptr);
  EXPECT_EQ(r.OwnNestedRecFormat(L"rows"), r.NestedRecFormat(L"rows"));

  // A default value given as text.
  IField& answer = r.AppendField(std::wstring(L"answer"), ftInt64, std::wstring(L"42"), 0);
  EXPECT_EQ(answer.To<long long>(), 42);
  EXPECT_EQ(Record(r.Format())[L"answer"].To<long long>(), 42);
  const size_t count = r.Count();
  EXPECT_NE(Outcome([&] { r.AppendField(std::wstring(L"bad"), ftInt64, std::wstring(L"x"), 0); }), L"ok");
  EXPECT_EQ(r.Count(), count);

  // The copyable operations: nested values need no map of their own.
  IField& last = r[r.Count() - 1];
  EXPECT_EQ(&r.AppendCopyableField(last), &last);
  r.ResetCopyable(r.Format());
  EXPECT_EQ(r.CloneCopyable(false), nullptr);

  // A record from a record and a format shares a flat storage.
  Record flat = Sample();
  Record sharing(flat, flat.Format());
  EXPECT_TRUE(sharing.SharesStorageWith(flat));

  // Removal by every list form.
  Record list = Sample();
  list.AddInt64(L"k", 4);
  list.AddString(StringView(L"view"), StringView(L"v"));
  list.AppendField(StringView(L"m"), ftMoney, 0);
  list.SetPrecision(StringView(L"m"), 2);
  EXPECT_EQ(list.Format()->FormatOf(5).Precision(), 2);
  EXPECT_NE(Outcome([&] { list.SetPrecision(StringView(L"id"), 2); }), L"ok");
  list.Remove(std::vector<size_t>{5});
  size_t first[] = {4};
  list.Remove(ArrayView<size_t>(first, 1));
  const std::vector<size_t> indexes{3};
  detail::GenericContainerEnumeratorImpl<std::vector<size_t>> by_index(indexes);
  list.Remove(by_index);
  const std::vector<StringView> names_to_remove{StringView(L"ratio")};
  detail::GenericContainerEnumeratorImpl<std::vector<StringView>> by_name(names_to_remove);
  list.Remove(by_name);
  list.RemoveIfPresent(std::vector<size_t>{7, 1});
  list.RemoveIfPresent(std::vector<StringView>{StringView(L"absent")});
  EXPECT_EQ(ToString(list), L"{id: 1}");
  list.RemoveIfPresent(std::vector<StringView>{StringView(L"id")});
  EXPECT_EQ(list.Count(), 0u);
}

TEST(Record, CopyOverASharedFormatCopiesAtOnce) {
  Record over_shared(SharedFormat());
  Record copy(over_shared);
  EXPECT_FALSE(copy.SharesStorageWith(over_shared));
  EXPECT_TRUE(copy.IsOwnFormat());
  Record assigned;
  assigned = over_shared;
  EXPECT_TRUE(assigned.IsOwnFormat());
}

TEST(Record, RemoveAndRename) {
  Record r = Sample();
  Record copy(r);
  r.Remove(std::vector<size_t>{});
  EXPECT_TRUE(r.SharesStorageWith(copy));
  r.Remove(std::vector<size_t>{2, 0, 2});
  EXPECT_EQ(ToString(r), L"{name: \"first\"}");
  r.RemoveIfPresent(5);
  r.RemoveIfPresent(StringView(L"absent"));
  EXPECT_EQ(r.TestField(StringView(L"absent")), nullptr);
  EXPECT_EQ(Outcome([&] { r[L"absent"]; }),
            L"FieldNameNotFound: Ошибка! Имя поля \"absent\" не найдено в формате записи!");
  EXPECT_EQ(Outcome([&] { r[1]; }),
            L"Exception: Произошла попытка обратится к полю по индексу 1 превышающему общее количество записей: 1");
  r.RenameField(L"name", L"title");
  EXPECT_EQ(ToString(r), L"{title: \"first\"}");
  EXPECT_EQ(ToString(copy), L"{id: 1, name: \"first\", ratio: 0.5}");
}

TEST(Record, TextForm) {
  EXPECT_EQ(ToString(Record()), L"{}");
  Record moved = Sample();
  Record target(std::move(moved));
  EXPECT_EQ(moved.Count(), 0u);  // NOLINT: a moved-from record reads as empty
  EXPECT_EQ(ToString(moved), L"{}");

  Record r;
  r.AddString(L"q", L"say \"hi\" \\ ok");
  r.AddFloat(L"f", 0.1f);
  r.AppendField(L"n", ftInt64);
  r.AppendField(L"a", ftInt64Array).Assign(OptArray<long long>{1, boost::none, 3});
  r.AddBoolean(L"b", false);
  EXPECT_EQ(ToString(r), L"{q: \"say \\\"hi\\\" \\ ok\", f: 0.1, n: null, a: [1,null,3], b: false}");
}

TEST(Record, MergeKeepsOrderAndPrefersTheSecond) {
  Record a;
  a.AddInt64(L"x", 1);
  a.AddInt64(L"y", 2);
  Record b;
  b.AppendField(L"y", ftInt64);
  b.AddString(L"z", L"z");
  b.AppendField(L"w", ftInt64);
  EXPECT_EQ(ToString(Record::MergeRecords(a, b, true)), L"{x: 1, y: 2, z: \"z\", w: null}");
  EXPECT_EQ(ToString(Record::MergeRecords(a, b, false)), L"{x: 1, y: null, z: \"z\", w: null}");
  a.MergeWith(b, true);
  EXPECT_EQ(a.Count(), 4u);
  Record shared(SharedFormat());
  EXPECT_EQ(Outcome([&] { shared.MergeWith(b, true); }),
            L"Exception: Невозможно произвести слияние записи не владеющей своим форматом.");
}

TEST(Record, ValuesCopyByPositionOrByName) {
  Record a;
  a.AddInt64(L"a", 1);
  a.AddInt64(L"b", 2);
  Record b;
  b.AddInt64(L"b", 20);
  b.AddInt64(L"c", 30);
  a.CopyFrom(b);
  EXPECT_EQ(ToString(a), L"{a: 1, b: 20}");
  Record c(a);
  c[L"a"].Assign(100LL);
  a.CopyFrom(c);
  EXPECT_EQ(ToString(a), L"{a: 100, b: 20}");
  EXPECT_TRUE(a == c);
}

TEST(Record, SetFormatSameTypes) {
  Record r(SharedFormat(), nullptr, true);
  r[L"id"].Assign(3LL);
  auto renamed = CreateRecordFormat();
  renamed->Add(L"key", ftInt64);
  renamed->Add(L"title", ftString);
  renamed->Add(L"cost", ftMoney);
  r.SetFormatSameTypes(renamed);
  EXPECT_EQ(r.FieldName(0), L"key");
  EXPECT_EQ(r[L"key"].To<long long>(), 3);
  auto wrong = CreateRecordFormat();
  wrong->Add(L"key", ftInt64);
  wrong->Add(L"title", ftInt64);
  wrong->Add(L"cost", ftMoney);
  EXPECT_EQ(Outcome([&] { r.SetFormatSameTypes(wrong); }),
            L"Exception: Подмена формата записи невозможна по причине расхождения типов для поля \"title\"");
  EXPECT_EQ(r.FieldName(1), L"title");
}

TEST(Record, MoneyPrecisionOfAField) {
  Record r;
  r.AppendField(StringView(L"m"), ftMoney, PrecisionSetter{4}, 0).Assign(StringView(L"1.23456"));
  EXPECT_EQ(r[L"m"].ToString(), L"1.2346");
  r.SetPrecision(0, 2);
  EXPECT_EQ(r[L"m"].ToString(), L"1.23");
}

// The object name lives apart from the fields: it is kept by copies (each
// its own), by a row copied into a set, and by a record whose fields move
// to a new value block as it grows.
TEST(Record, ObjectNameFollowsCopiesAndGrowth) {
  EXPECT_EQ(Record().Object(), L"");
  auto format = SharedFormat();
  Record shared(format);
  EXPECT_EQ(shared.Object(), L"");
  shared.SetObject(StringView(L"orders"));
  shared[L"id"].Assign(3LL);
  Record copy(shared);
  EXPECT_EQ(copy.Object(), L"orders");
  copy.SetObject(StringView(L"goods"));
  EXPECT_EQ(shared.Object(), L"orders");
  EXPECT_EQ(copy.Object(), L"goods");
  RecordSet set(format, L"");
  set.AddRow(shared);
  set.AddRow(Record(format));
  EXPECT_EQ(set[0].Object(), L"orders");
  EXPECT_EQ(set[1].Object(), L"");
  EXPECT_EQ(set[0][L"id"].To<long long>(), 3);
  EXPECT_TRUE(set[0].UsesFormatObject(format.get()));
  EXPECT_FALSE(set[0].IsOwnFormat());

  Record own;
  own.AddInt64(L"a", 1);
  own.SetObject(StringView(L"items"));
  own.AddString(L"b", L"a text longer than the small buffer of a string");
  own.AddInt64(L"c", 3);
  EXPECT_TRUE(own.IsOwnFormat());
  EXPECT_EQ(own.Object(), L"items");
  EXPECT_EQ(own[L"b"].To<std::wstring>(), L"a text longer than the small buffer of a string");
  Record assigned;
  assigned = own;
  EXPECT_EQ(assigned.Object(), L"items");
  EXPECT_EQ(assigned[L"c"].To<long long>(), 3);
}

TEST(RecordSet, RowsAreSharedUntilOneSetChanges) {
  auto format = SharedFormat();
  RecordSet set(format, L"");
  Record row(format);
  row[L"id"].Assign(1LL);
  set.AddRow(row);
  row[L"id"].Assign(2LL);
  set.AddRow(row);
  RecordSet copy(set);
  EXPECT_TRUE(copy.SharesRowsWith(set));
  copy.MutableRow(0)[L"id"].Assign(10LL);
  EXPECT_FALSE(copy.SharesRowsWith(set));
  EXPECT_EQ(set[0][L"id"].To<long long>(), 1);
  EXPECT_EQ(copy[0][L"id"].To<long long>(), 10);
  EXPECT_EQ(set[1].Format(), format);
  EXPECT_EQ(Outcome([&] { set[2]; }),
            L"Exception: Выход за границы набора данных. Запрошена строка 2, всего строк 2");
}

TEST(Record, ReadOnlyFieldsWithoutNullAreBuilt) {
  auto format = CreateRecordFormat();
  format->Add(L"fixed", ftInt64, foREAD_ONLY | foVALUE_ONLY);
  format->Add(L"open", ftString, foREAD_ONLY);
  Record r(format);
  EXPECT_EQ(ToString(r), L"{fixed: 0, open: null}");
  EXPECT_TRUE(r[L"fixed"].IsReadOnly());
}

TEST(RecordSet, IsACursorAndIsBuiltFromOne) {
  auto format = SharedFormat();
  RecordSet empty(format, L"");
  EXPECT_EQ(Outcome([&] { empty.Data(); }), L"Exception: Курсор не содержит данных!");
  RecordSet set(format, L"id");
  for (long long i = 0; i < 5; ++i) {
    Record row(format);
    row[L"id"].Assign(i);
    set.AddRow(row);
  }
  std::shared_ptr<ICursor> cursor = set.Cursor();
  EXPECT_EQ(cursor->InnerRecordSet()->Size(), 5u);
  cursor->RewindUntil(0);
  cursor->RewindUntil(2);
  ASSERT_TRUE(cursor->Next());
  EXPECT_EQ(cursor->Data()[L"id"].To<long long>(), 2);
  std::shared_ptr<ICursor> clone = cursor->Clone();
  ASSERT_TRUE(clone->MoveNext());
  EXPECT_EQ(clone->GetCurrent()[L"id"].To<long long>(), 0);
  cursor->RewindUntil(10);
  EXPECT_FALSE(cursor->Next());

  RecordSet copy(*set.Cursor());
  EXPECT_EQ(copy.Size(), 5u);
  EXPECT_EQ(copy[4][L"id"].To<long long>(), 4);
  EXPECT_EQ(set.Data()[L"id"].To<long long>(), 0);
  EXPECT_EQ(set.InnerRecordSet(), &set);
  set.RenameField(L"id", L"key");
  EXPECT_EQ(set[3][L"key"].To<long long>(), 3);
  EXPECT_EQ(copy[3].FieldName(0), L"id");
}

TEST(SmallIndexArray, KeysCompareFieldByFieldWithNullsLast) {
  auto row = [](long long a, boost::optional<long long> b) {
    Record r;
    for (int i = 0; i < 6; ++i) r.AddInt64(L"k" + std::to_wstring(i), i);
    r[L"k0"].Assign(a);
    if (b) {
      r[L"k1"].Assign(*b);
    } else {
      r[L"k1"].AssignNull(false);
    }
    return r;
  };
  const std::vector<size_t> two{0, 1};
  const std::vector<size_t> six{0, 1, 2, 3, 4, 5};
  const Record r1 = row(1, 5);
  const Record r2 = row(1, boost::none);
  const Record r3 = row(1, 5);
  SmallIndexArray k1(r1, two), k2(r2, two), k3(r3, two);
  EXPECT_TRUE(k1 < k2);
  EXPECT_FALSE(k2 < k1);
  EXPECT_FALSE(k1 < k3);
  EXPECT_FALSE(k3 < k1);
  SmallIndexArray inline_key(r1, {0, 1, 2, 3, 4});
  SmallIndexArray heap_key(r1, six);
  EXPECT_TRUE(inline_key.IsInline());
  EXPECT_FALSE(heap_key.IsInline());
  SmallIndexArray copy(heap_key);
  EXPECT_EQ(&copy[5], &heap_key[5]);
  EXPECT_FALSE(copy < SmallIndexArray(r3, six));
  EXPECT_NE(Outcome([&] { SmallIndexArray(r1, {6}); }), L"ok");
}

TEST(RecordReader, ReadsTheFirstFieldOnly) {
  Record r;
  r.AddString(L"n", L"42");
  r.AddInt64(L"other", 7);
  long long number = 0;
  RecordReader<long long>::Read(number, r);
  EXPECT_EQ(number, 42);
  OptArray<long long> array{9, 9, 9};
  Record with_array;
  with_array.AppendField(L"a", ftInt64Array).Assign(OptArray<long long>{1});
  RecordReader<OptArray<long long>>::Read(array, with_array);
  EXPECT_EQ(array, (OptArray<long long>{1}));
  EXPECT_EQ(Outcome([&] { r.At(StringView(L"absent")); }),
            L"Exception: Ошибка! Имя поля \"absent\" не найдено в результате запроса к БД!");
  EXPECT_EQ(r.At(StringView(L"other")).GetValue<long long>(), 7);
  std::wstring text = L"kept";
  EXPECT_EQ(Outcome([&] { RecordReader<std::wstring>::Read(text, Record()); }),
            L"Exception: Индекс поля вышел за границу: 0 >= 0");
  EXPECT_EQ(text, L"kept");
}

}  // namespace
}  // namespace vuri
