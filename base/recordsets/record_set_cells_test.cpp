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
  EXPECT_TRUE(out.str().empty());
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
