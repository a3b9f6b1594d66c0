// Typed cell access of record sets.

#include "base/fields/value_types.h"

#include <gtest/gtest.h>

#include <boost/optional/optional_io.hpp>

#include <sstream>
#include <string>

#include "base/records/record_set.h"
#include "base/records/test_support.h"

namespace vuri {
namespace {

using testing::Outcome;

RecordSet ThreeByTwo() {
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64, 0);
  format->Add(L"text", ftString, 0);
  RecordSet set(format, L"id");
  for (long long i = 0; i < 3; ++i) {
    Record row(format);
    row[L"id"].Assign(i * 100);
    set.AddRow(row);
  }
  return set;
}

TEST(RecordSetCells, BoundsAndNamesAreTestedInOrder) {
  RecordSet never;
  EXPECT_EQ(Outcome([&] { never.Get<long long>(0, 0); }),
            L"Exception: Выход за границы набора данных. Запрошена строка 0, всего строк 0");
  EXPECT_EQ(Outcome([&] { never.Get<long long>(0, L"id"); }),
            L"FieldNameNotFound: Ошибка! Имя поля \"id\" не найдено в формате записи!");
  RecordSet set = ThreeByTwo();
  EXPECT_EQ(Outcome([&] { set.Get<long long>(3, 1); }),
            L"Exception: Выход за границы набора данных. Запрошена строка 3, всего строк 3");
  EXPECT_EQ(Outcome([&] { set.Get<long long>(0, 2); }),
            L"Exception: Выход за границы набора данных. Запрошен столбец 2, всего столбцов 2");
  EXPECT_EQ(Outcome([&] { set.Get<long long>(9, L"nope"); }).substr(0, 19), L"FieldNameNotFound: ");
}

TEST(RecordSetCells, ReadersAndStateQueries) {
  RecordSet set = ThreeByTwo();
  EXPECT_EQ(set.Get<std::wstring>(0, 1), L"null");
  EXPECT_EQ(Outcome([&] { set.Get<const std::wstring&>(0, 1); }).substr(0, 15), L"FieldReadNull: ");
  EXPECT_TRUE(set.IsNull(0, L"text"));
  EXPECT_FALSE(set.IsContainValue(0, 1));
  std::ostringstream out;
  EXPECT_FALSE(set.Get(0, 1, out));
  EXPECT_FALSE(set.Get<std::ostream>(0, 1, out));
  EXPECT_FALSE(set.Get<std::ostream>(0, std::wstring(L"text"), out));
  EXPECT_TRUE(out.str().empty());
  set(1, 1, std::wstring(L"ab"));
  std::ostringstream text;
  std::ostream& as_stream = text;
  EXPECT_TRUE(set.Get<std::ostream>(1, 1, as_stream));
  EXPECT_TRUE(set.Get<std::ostream>(1, std::wstring(L"text"), as_stream));
  std::ostringstream direct;
  EXPECT_TRUE(set.Get(1, 1, direct));
  EXPECT_EQ(text.str(), direct.str() + direct.str()) << "the template form writes what the plain form writes";
  EXPECT_FALSE(direct.str().empty());
  set(2, 0, 200LL);
  EXPECT_EQ(Outcome([&] { set.Get<char>(2, 0); }), L"Exception: Выход за пределы допустимых значений!");
  EXPECT_EQ(set.Get<short>(2, 0), 200);
  EXPECT_EQ(set.Get<double>(2, L"id"), 200.0);
}

TEST(RecordSetCells, WritersChainAndLeaveCopiesAndKeysAlone) {
  RecordSet set = ThreeByTwo();
  const RecordSet copy(set);
  set(0, 0, 7LL)(0, 1, StringView(L"seven"));
  set(1, std::wstring(L"text"), static_cast<const wchar_t*>(nullptr));
  set(2, 1, static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(set.Get<long long>(0, 0), 7);
  EXPECT_EQ(set.Get<const std::wstring&>(0, L"text"), L"seven");
  EXPECT_EQ(set.Get<std::wstring>(1, 1), L"");
  EXPECT_EQ(set.Get<std::wstring>(2, 1), L"");
  EXPECT_TRUE(copy.IsNull(0, 1));
  EXPECT_EQ(copy.Get<long long>(0, 0), 0);
  EXPECT_FALSE(set.TryFindIndexByKey(7));
  EXPECT_EQ(set.TryFindIndexByKey(0), boost::optional<size_t>(0));
  set(0, 1, nullptr);
  EXPECT_TRUE(set.IsNull(0, 1));

  auto strict = CreateRecordFormat();
  strict->Add(L"n", ftInt64, foVALUE_ONLY);
  RecordSet fixed(strict, L"");
  fixed.AddRow();
  fixed(0, 0, 5LL);
  EXPECT_EQ(Outcome([&] { fixed(0, 0, nullptr); }).substr(0, 19), L"FieldNotNullable: О");
  EXPECT_EQ(fixed.Get<long long>(0, 0), 5);
  std::istringstream in("12");
  set(1, 0, static_cast<std::istream&>(in));
  Record source;
  source.AddString(L"s", L"34");
  set(2, 0, static_cast<const IField&>(source[size_t{0}]));
  EXPECT_EQ(set.Get<long long>(2, 0), 34);
}

}  // namespace
}  // namespace vuri

namespace vuri {
namespace {

// Nested cells: readers by value give independent objects, Child and
// NestedRec reach the cell's own, the writers copy or share as given.
TEST(RecordSetNestedCells, CopiesAndSharing) {
  auto inner_format = CreateRecordFormat();
  inner_format->Add(L"v", ftInt64, 0);
  RecordSet inner(inner_format, L"");
  inner.AddRow()[size_t{0}].Assign(1LL);
  Record rec;
  rec.AddInt64(L"x", 5);

  auto format = CreateRecordFormat();
  format->Add(L"r", ftRecord, 0);
  format->Add(L"s", ftRecordSet, 0);
  RecordSet set(format, L"");
  set.AddRow();
  set(0, 0, rec)(0, std::wstring(L"s"), inner);

  // Stored as copies: the caller's objects stay apart.
  rec[L"x"].Assign(6LL);
  inner.AddRow();
  EXPECT_EQ(set.NestedRec(0, 0)[L"x"].To<long long>(), 5);
  EXPECT_EQ(set.Child(0, 1)->Size(), 1u);

  // By value: a new object on each call.
  const auto read_rec = set.Get<std::shared_ptr<Record>>(0, 0);
  (*read_rec)[L"x"].Assign(7LL);
  EXPECT_EQ(set.NestedRec(0, L"r")[L"x"].To<long long>(), 5);
  const auto read_set = set.Get<std::shared_ptr<RecordSet>>(0, L"s");
  EXPECT_NE(read_set, set.Get<std::shared_ptr<RecordSet>>(0, 1));
  read_set->AddRow();
  EXPECT_EQ(set.Get<const RecordSet&>(0, 1).Size(), 1u);

  // Child is the cell's own pointer.
  EXPECT_EQ(set.Child(0, 1), set.Child(0, L"s"));
  set.Child(0, 1)->AddRow();
  EXPECT_EQ(set.Get<const RecordSet&>(0, 1).Size(), 2u);
  EXPECT_EQ(&set.NestedRec(0, 0), &set.Get<const Record&>(0, 0));

  // A shared pointer is stored as given.
  auto shared = std::make_shared<Record>(rec);
  set(0, 0, shared);
  (*shared)[L"x"].Assign(9LL);
  EXPECT_EQ(set.NestedRec(0, 0)[L"x"].To<long long>(), 9);
}

}  // namespace
}  // namespace vuri
