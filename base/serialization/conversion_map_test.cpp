#include "base/serialization/conversion_map.h"

#include <gtest/gtest.h>

#include "base/codecs/exception.h"

namespace vuri {
namespace {

TEST(ConversionMapTest, SharedNamesReadBackAsOneCode) {
  const struct {
    std::vector<int> codes;
    const wchar_t* name;
    FieldType back;
  } cases[] = {
      {{3, 4, 5, 6, 26, 28, 30, 31, 49}, L"Число целое", ftInt64},
      {{7, 8}, L"Число вещественное", ftDouble},
      {{46, 47}, L"Вещественный массив", ftDoubleArray},
      {{36, 38, 39}, L"Массив чисел", static_cast<FieldType>(36)},
      {{2, 48}, L"Идентификатор", ftObjectId},
      {{11}, L"Строка", ftString},
      {{1}, L"Логическое", ftBool},
      {{59}, L"Результат навигации", ftNavigationResult},
  };
  for (const auto& c : cases) {
    for (int code : c.codes) {
      EXPECT_EQ(StringView(c.name), ConversionMap::TypeName(static_cast<FieldType>(code))) << code;
    }
    EXPECT_EQ(c.back, ConversionMap::TypeConstant(StringView(c.name)));
  }
  EXPECT_EQ(ftString, ConversionMap::TypeConstant(StringView(L"Текст")));
}

TEST(ConversionMapTest, MissesAndErrors) {
  for (int code : {0, 10, 24, 27, 29, 32, 33, 50, 54, 55, 60, -1}) {
    EXPECT_FALSE(ConversionMap::TryTypeName(static_cast<FieldType>(code))) << code;
  }
  try {
    ConversionMap::TypeName(ftUntyped);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(L"Неизвестная константа типа поля.", e.ErrorMessage());
    EXPECT_EQ(-1, e.ErrorCode());
    EXPECT_FALSE(e.ErrorUserMessage().empty());
  }
  for (const wchar_t* name : {L"строка", L"Строка ", L"", L"Текст2"}) {
    EXPECT_FALSE(ConversionMap::TryTypeConstant(StringView(name))) << name;
    try {
      ConversionMap::TypeConstant(StringView(name));
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(std::wstring(L"Неизвестная строковая константа типа поля ") + name, e.ErrorMessage());
    }
  }
}

}  // namespace
}  // namespace vuri
