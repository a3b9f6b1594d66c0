#include <variant>

#include <gtest/gtest.h>

#include "base/config/config.h"
#include "base/config/config_test_support.h"
#include "base/config/config_value.h"
#include "base/config/value_conversion.h"
#include "base/values/hash_table.h"
#include "base/values/opt_array.h"

namespace vuri {
namespace {

using ConfigReads = testing_support::ConfigFixture;

TEST_F(ConfigReads, TablesValuesAndArrays) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"Прокси", L"{\"Url\":\"127.0.0.1\",\"Port\":3128}"));
  ASSERT_TRUE(config.Set(L"Список", L"[1]"));
  ASSERT_TRUE(config.Set(L"Тексты", L"[\"a\",null,\"b\\\"c\"]"));
  ASSERT_TRUE(config.Set(L"Числа", L"[1, ,null,  3]"));

  const HashTable proxy = config.Get<HashTable>(L"Прокси", HashTable());
  EXPECT_EQ(proxy[L"Port"].AsInt(), 3128);
  EXPECT_EQ(proxy[L"Url"].AsText(), L"127.0.0.1");
  // An array is a value but not a table.
  EXPECT_EQ(config.GetOrThrow<AnyValue>(L"Список").ToString(), L"[1]");
  EXPECT_FALSE(config.TryGet<HashTable>(L"Список"));
  EXPECT_EQ(config.Get<HashTable>(L"Нет такого", HashTable(HashKey(L"d") = 1)).Size(), 1u);

  const OptArray<std::wstring> texts = config.GetOrThrow<OptArray<std::wstring>>(L"Тексты");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(*texts[0], L"a");
  EXPECT_FALSE(texts[1]);
  EXPECT_EQ(*texts[2], L"b\"c");
  EXPECT_TRUE((config.GetOrThrow<OptArray<long long>>(L"Числа") == OptArray<long long>{1, 0, boost::none, 3}));
  // A non-empty integer array is not a text array.
  EXPECT_FALSE(config.TryGet<OptArray<std::wstring>>(L"Числа"));

  Value<HashTable> live = config.GetValue<HashTable>(L"Прокси", HashTable());
  ASSERT_TRUE(config.Set(L"Прокси", L"{\"Port\":8080}"));
  EXPECT_EQ(live.Get()[L"Port"].AsInt(), 8080);
}

// The typed value a record keeps by its kind, and what reads of each type
// make of it: the stored value when it is of the type asked, else the text.
TEST(ConfigConversionsTest, StoredKindsAndTheirReads) {
  using Data = Config::Impl::Parameters::Data;
  auto typed = [](CloudConfigType kind, const wchar_t* text) {
    Data data;
    data.kind = kind;
    data.AssignText(text);
    return data;
  };
  bool ok = false;

  const Data value = typed(CloudConfigType::HashTable, L"{\"a\":1}");
  ASSERT_NE(std::get_if<AnyValue>(&value.value), nullptr);
  EXPECT_EQ(ConvertParameter<AnyValue>(value, ok).ToString(), L"{\"a\":1}");
  EXPECT_TRUE(ok);
  EXPECT_EQ(ConvertParameter<HashTable>(value, ok).Size(), 1u);
  EXPECT_TRUE(ok);
  EXPECT_EQ(value.VisibleText(), L"{\"a\":1}");

  const Data passwords = typed(CloudConfigType::PasswordTable, L"{\"root\": \"x\"}");
  const HashTable* stored = std::get_if<HashTable>(&passwords.value);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ((*stored)[L"root"].AsText(), L"x");
  EXPECT_EQ(ConvertParameter<std::wstring>(passwords, ok), L"{\"root\": \"x\"}");

  const Data texts = typed(CloudConfigType::StringArray, L"[\"a\", null]");
  ASSERT_NE(std::get_if<OptArray<std::wstring>>(&texts.value), nullptr);
  EXPECT_TRUE((ConvertParameter<OptArray<std::wstring>>(texts, ok) == OptArray<std::wstring>{std::wstring(L"a"), boost::none}));
  EXPECT_TRUE(ok);

  // An empty stored integer array also reads as an empty text array.
  const Data nulls = typed(CloudConfigType::IntegerArray, L"[null]");
  ASSERT_NE(std::get_if<OptArray<long long>>(&nulls.value), nullptr);
  EXPECT_TRUE(ConvertParameter<OptArray<std::wstring>>(nulls, ok).empty());
  EXPECT_TRUE(ok);
  const Data numbers = typed(CloudConfigType::IntegerArray, L"[7,null]");
  EXPECT_TRUE((ConvertParameter<OptArray<long long>>(numbers, ok) == OptArray<long long>{7, boost::none}));
  ConvertParameter<OptArray<std::wstring>>(numbers, ok);
  EXPECT_FALSE(ok);
}

TEST(ConfigConversionsTest, DynamicValueTexts) {
  struct Case {
    const wchar_t* text;
    bool table;
    bool value;
  };
  const Case cases[] = {
      {L"{\"a\":1}", true, true}, {L"[1]", false, true}, {L"{bad", false, false},
      {L"", false, false},        {L"12", false, true},
  };
  for (const Case& c : cases) {
    bool ok = true;
    Convert<HashTable>(c.text, ok);
    EXPECT_EQ(ok, c.table) << c.text;
    Convert<AnyValue>(c.text, ok);
    EXPECT_EQ(ok, c.value) << c.text;
  }
}

}  // namespace
}  // namespace vuri
