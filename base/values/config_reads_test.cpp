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
