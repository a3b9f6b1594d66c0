#include "base/fields/field_type.h"

#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace vuri {
namespace {

TEST(FieldTypeName, DisplayNamesOfTheCodeTable) {
  const struct {
    int code;
    const wchar_t* name;
  } cases[] = {
      {-1, L"?"},
      {0, L"?"},
      {1, L"логическое"},
      {2, L"?"},
      {3, L"число целое 8 бит"},
      {8, L"число вещественное двойной точности"},
      {10, L"?"},
      {13, L"?"},
      {22, L"иерархия"},
      {25, L"условная связь расширения - главная таблица"},
      {31, L"связь расширения по требованию - дочерняя таблица"},
      {33, L"?"},
      {35, L"XML"},
      {45, L"Массив даты-время"},
      {49, L"?"},
      {50, L"?"},
      {51, L"файл-rpc"},
      {52, L"?"},
      {53, L"?"},
      {54, L"?"},
      {55, L"?"},
      {56, L"Ассоциативный массив"},
      {58, L"Массив временных интервалов"},
      {59, L"?"},
      {60, L"?"},
      {1000, L"?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::wstring(c.name), FieldTypeName(static_cast<FieldType>(c.code))) << "code " << c.code;
  }
}

// The compatible pairs, written out from the rule's table rather than
// derived from it.
std::set<std::pair<int, int>> CompatiblePairs() {
  std::set<std::pair<int, int>> pairs = {{3, 4}, {3, 5}, {3, 6}, {4, 5}, {4, 6}, {5, 6}, {7, 8}, {2, 26}, {2, 28}};
  for (int integer : {3, 4, 5, 6}) {
    for (int link : {22, 23, 30, 49}) {
      pairs.insert({integer, link});
      pairs.insert({link, integer});
    }
  }
  return pairs;
}

TEST(IsCompatible, SixtyBySixtyMatrix) {
  const auto pairs = CompatiblePairs();
  EXPECT_EQ(41u, pairs.size());
  int true_cells = 0;
  for (int a = 0; a < 60; ++a) {
    for (int b = 0; b < 60; ++b) {
      const bool expected = pairs.count({a, b}) != 0;
      const bool actual = IsCompatible(static_cast<FieldType>(a), static_cast<FieldType>(b));
      EXPECT_EQ(expected, actual) << "(" << a << ", " << b << ")";
      true_cells += actual;
    }
  }
  EXPECT_EQ(41, true_cells);
  EXPECT_FALSE(IsCompatible(static_cast<FieldType>(-1), ftInt64));
  EXPECT_FALSE(IsCompatible(ftInt64, static_cast<FieldType>(60)));
}

TEST(FieldTypeTables, CountsAndSharedNames) {
  const auto& to_name = FieldTypeToNameTable();
  const auto& to_type = FieldNameToTypeTable();
  EXPECT_EQ(50u, to_name.size());
  EXPECT_EQ(38u, to_type.size());

  EXPECT_EQ(StringView(L"Число целое"), to_name.at(4));
  EXPECT_EQ(ftInt64, to_type.at(StringView(L"Число целое")));
  EXPECT_EQ(ftString, to_type.at(StringView(L"Текст")));
  EXPECT_EQ(ftString, to_type.at(StringView(L"Строка")));
  EXPECT_EQ(0u, to_type.count(StringView(L"текст")));
  EXPECT_EQ(ftDouble, to_type.at(to_name.at(7)));
  EXPECT_EQ(ftInt64Array, to_type.at(to_name.at(39)));
  EXPECT_EQ(ftDoubleArray, to_type.at(to_name.at(46)));
  EXPECT_EQ(ftObjectId, to_type.at(to_name.at(2)));

  // Every wire name reads back as a code of the same name.
  for (const auto& entry : to_name) {
    const auto it = to_type.find(entry.second);
    ASSERT_NE(it, to_type.end()) << entry.first;
    EXPECT_EQ(entry.second, to_name.at(it->second)) << entry.first;
  }
  for (int code : {10, 24, 27, 29, 32, 33, 50, 54, 55}) EXPECT_EQ(0u, to_name.count(code)) << code;
  for (int code : {2, 22, 25, 26, 28, 30, 31, 49}) EXPECT_EQ(1u, to_name.count(code)) << code;
}

TEST(FieldTypeTables, NamesOrderByCodePointShorterFirst) {
  const FieldTypeNameLess less;
  EXPECT_TRUE(less(StringView(L"Дата"), StringView(L"Дата и время")));
  EXPECT_TRUE(less(StringView(L"UUID"), StringView(L"XML")));
  EXPECT_TRUE(less(StringView(L"XML"), StringView(L"Дата")));
  EXPECT_FALSE(less(StringView(L"Дата"), StringView(L"Дата")));
}

}  // namespace
}  // namespace vuri
