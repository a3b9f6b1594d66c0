#include "base/config/config_apply.h"

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/config/config_provider.h"
#include "base/config/config_test_support.h"

namespace vuri {
namespace {

using Apply = testing_support::ConfigFixture;

ConfigParamMap Map(std::initializer_list<std::tuple<const wchar_t*, const wchar_t*, CloudConfigType>> entries) {
  ConfigParamMap map;
  for (const auto& entry : entries) {
    map[std::get<0>(entry)] = std::make_tuple(std::wstring(std::get<1>(entry)), std::get<2>(entry));
  }
  return map;
}

std::vector<std::wstring> Errors(const std::vector<std::pair<int, std::wstring>>& lines) {
  std::vector<std::wstring> out;
  for (const auto& line : lines) {
    if (line.first == config_log::kError) out.push_back(line.second);
  }
  return out;
}

TEST_F(Apply, CompoundParametersGainTheirParts) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"K.a", L"old"));
  ASSERT_TRUE(config.Set(L"K", L"a=1 b=2"));
  EXPECT_EQ(L"1", config.Get(L"K.a"));
  EXPECT_EQ(L"2", config.Get(L"K.b"));
  std::map<std::wstring, CloudConfigType> kinds;
  config.Visit([&](const std::wstring& key, const std::wstring&, CloudConfigType kind) { kinds[key] = kind; });
  EXPECT_EQ(CloudConfigType::Undetermined, kinds[L"K"]);
  EXPECT_EQ(CloudConfigType::String, kinds[L"K.a"]);

  struct Case {
    const char* name;
    const wchar_t* text;
    CloudConfigType kind;
    std::vector<std::wstring> added;
  } cases[] = {
      {"prefix", L"host: a=1 b=2", CloudConfigType::String, {L"C.a", L"C.b"}},
      {"empty value adds nothing", L"a=1 c= b=2", CloudConfigType::String, {L"C.a", L"C.b"}},
      {"quoted value", L"a='x y' b=2", CloudConfigType::Undetermined, {L"C.a", L"C.b"}},
      {"ends with =", L"a=1 b=", CloudConfigType::String, {}},
      {"JSON object", L" {\"a\": \"b=c\"} ", CloudConfigType::String, {}},
      {"text between pairs", L"a=1 , b=2", CloudConfigType::String, {}},
      {"blank before the first pair", L" a=1", CloudConfigType::String, {}},
      {"password kind", L"a=1 b=2", CloudConfigType::Password, {}},
  };
  for (const Case& c : cases) {
    ConfigParamMap map = Map({{L"C", c.text, c.kind}});
    ExpandSections(map);
    std::vector<std::wstring> added;
    for (const auto& entry : map) {
      if (entry.first != L"C") added.push_back(entry.first);
    }
    EXPECT_EQ(c.added, added) << c.name;
  }
  ConfigParamMap base = Map({{L"Базовая конфигурация.X", L"a=1", CloudConfigType::String}});
  ExpandSections(base);
  EXPECT_EQ(1u, base.size()) << "the base configuration section is not expanded";
  ConfigParamMap own = Map({{L"C", L"a=1", CloudConfigType::String}, {L"C.a", L"mine", CloudConfigType::String}});
  ExpandSections(own);
  EXPECT_EQ(L"mine", std::get<0>(own[L"C.a"])) << "a map entry wins over an expanded one";
  ConfigParamMap quoted = Map({{L"Q", L"a='x y' b=2", CloudConfigType::String}});
  ExpandSections(quoted);
  EXPECT_EQ(L"x y", std::get<0>(quoted[L"Q.a"]));
}

TEST_F(Apply, ValidationListsEveryProblemAndAppliesNothing) {
  ConfigParamMap map = Map({{L"P1", L"[1]", CloudConfigType::PasswordTable},
                            {L"P2", L"{\"a\": 1}", CloudConfigType::PasswordTable},
                            {L"Cl", L"[1]", CloudConfigType::Cluster},
                            {L"Good", L"1", CloudConfigType::String}});
  try {
    FillConfig(map, true);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    const std::wstring& message = e.ErrorMessage();
    EXPECT_EQ(0u, message.find(L"В параметрах конфигурации обнаружены ошибки:\n")) << message;
    EXPECT_NE(std::wstring::npos, message.find(L"Ошибки разбора описания кластера в параметре \"Cl\":\n"));
    EXPECT_NE(std::wstring::npos,
              message.find(L";\nОшибки разбора значения таблицы паролей в параметре \"P1\":\nОжидался "
                           L"\"JSON-объект\";\nОшибки разбора значения таблицы паролей в параметре "
                           L"\"P2\":\nТип значения пароля [2]"))
        << message;
  }
  EXPECT_FALSE(Config::Instance().IsSet(L"Good"));
}

// A text that does not type for its kind is logged and skipped; the value in
// the line passes the password filters.
TEST_F(Apply, MergeErrorsSkipTheEntryAndHidePasswords) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"Bad", L"true"));
  ConfigParamMap map = Map({{L"Bad", L"yes", CloudConfigType::Boolean},
                            {L"Good", L"1", CloudConfigType::Number},
                            {L"Arr", L"oops", CloudConfigType::StringArray}});
  ClearLines();
  ASSERT_TRUE(FillConfig(map, true));
  EXPECT_EQ(L"true", config.Get(L"Bad")) << "the previous record stays";
  EXPECT_EQ(1, config.Get<long long>(L"Good", 0));
  EXPECT_FALSE(config.IsSet(L"Arr"));
  const std::vector<std::wstring> expected = {
      L"Не удалось разобрать значение параметра конфигурации \"Arr\", равное \"oops\" со следующим "
      L"сообщением об ошибке: Задано значение \"oops\" не соответствующее массиву.",
      L"Не удалось распознать значение",
      L"Не удалось разобрать значение параметра конфигурации \"Bad\", равное \"yes\" со следующим "
      L"сообщением об ошибке: Не удалось распознать значение",
  };
  EXPECT_EQ(expected, Errors(Lines()));

  // A broken password table reaches the merge when a host reloads without
  // validation: neither the kind's warning nor the merge line shows it.
  ClearLines();
  ReloadConfig(Map({{L"Table", L"{\"root\": \"hunter2\", \"x\": 5}", CloudConfigType::PasswordTable}}),
               true);
  EXPECT_FALSE(config.IsSet(L"Table"));
  const auto lines = Lines();
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(L"Задано значение \"{\"root\": \"***\", \"x\": 5}\" не соответствующее ожидаемой таблице паролей.",
            lines[0].second);
  EXPECT_EQ(L"Не удалось разобрать значение параметра конфигурации \"Table\", равное \"{\"root\": \"***\", "
            L"\"x\": 5}\" со следующим сообщением об ошибке: Не удалось распознать значение",
            lines[2].second);
  for (const auto& line : lines) {
    EXPECT_EQ(std::wstring::npos, line.second.find(L"hunter2")) << line.second;
  }
}

// A configured filter by name hides the value in the merge line whatever the
// parameter's kind.
TEST_F(Apply, MergeLineHidesByConfiguredName) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"Управление облаком.Параметризация.СкрытиеПаролей",
                         L"[{\"filter\": \".+\", \"name\": \".*Пароль$\"}]"));
  ConfigParamMap map = Map({{L"Сервис.Пароль", L"hunter2", CloudConfigType::Boolean}});
  ClearLines();
  ASSERT_TRUE(FillConfig(map, true));
  const auto errors = Errors(Lines());
  ASSERT_EQ(2u, errors.size());
  EXPECT_EQ(L"Не удалось разобрать значение параметра конфигурации \"Сервис.Пароль\", равное \"***\" со "
            L"следующим сообщением об ошибке: Не удалось распознать значение",
            errors[1]);
}

TEST_F(Apply, OverwriteFalseKeepsExistingRecordsUntyped) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"N", L"5"));
  ConfigParamMap map = Map({{L"N", L"not a number", CloudConfigType::Number},
                            {L"M", L"6", CloudConfigType::Number}});
  ClearLines();
  ASSERT_TRUE(FillConfig(map, false));
  EXPECT_EQ(L"5", config.Get(L"N"));
  EXPECT_EQ(6, config.Get<int>(L"M", 0));
  EXPECT_TRUE(Errors(Lines()).empty()) << "the kept key's new text is not typed";
}

TEST_F(Apply, MasterReplicaMode) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"БазаДанных", L"db"));
  ASSERT_TRUE(config.Set(L"Ядро.База данных.Базы", L"{\"a\": 1}"));
  ClearLines();
  ASSERT_TRUE(config.Set(L"РежимМастерРеплика", L"Something"));
  EXPECT_EQ(std::vector<std::wstring>{L"Передан неподдерживаемый режим работы с базой данных "
                                      L"мастер/реплика: something. Будет использоваться режим \"auto\""},
            Errors(Lines()));
  EXPECT_EQ(L"db", config.Get(L"БазаДанных"));
  ASSERT_TRUE(config.Set(L"РежимМастерРеплика", L"Replica"));
  EXPECT_EQ(L"", config.Get(L"БазаДанных"));
  EXPECT_EQ(L"{}", config.Get(L"Ядро.База данных.Базы"));
  EXPECT_TRUE(config.IsSet(L"БазаДанных"));
}

TEST_F(Apply, ReloadOnFrozenStoreAndSameConfig) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"A", L"1"));
  config.Freeze();
  ReloadConfig(Map({{L"B", L"x=1", CloudConfigType::String}}), true);
  EXPECT_EQ(L"x=1", config.Get(L"B"));
  EXPECT_FALSE(config.IsSet(L"B.x")) << "reload does not expand";
  EXPECT_TRUE(config.IsFreeze());

  ConfigParamMap same;
  config.Visit([&](const std::wstring& key, const std::wstring& text, CloudConfigType) {
    same[key] = std::make_tuple(text, CloudConfigType::Password);
  });
  same[L"__кову__актуальность_конфигурации"] = std::make_tuple(std::wstring(L"x"), CloudConfigType::String);
  same[L"__кову__последний_изменивший"] = std::make_tuple(std::wstring(L"y"), CloudConfigType::String);
  EXPECT_TRUE(IsSameConfig(same));
  std::get<0>(same[L"A"]) = L"2";
  EXPECT_FALSE(IsSameConfig(same));
}

TEST_F(Apply, PasswordFilters) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"Start", L"1"));
  struct Case {
    const char* name;
    const wchar_t* filters;  // configured list, or null for the defaults
    const wchar_t* key;
    CloudConfigType kind;
    const wchar_t* value;
    const wchar_t* shown;
  } cases[] = {
      {"default password", nullptr, L"k", CloudConfigType::Password, L"x", L"***"},
      {"default empty password", nullptr, L"k", CloudConfigType::Password, L"", L"***"},
      {"default table", nullptr, L"k", CloudConfigType::PasswordTable, L"{\"a\": \"1\",\"b\":\"2\"}",
       L"{\"a\": \"***\",\"b\":\"***\"}"},
      {"default text", nullptr, L"k", CloudConfigType::String, L"x", L"x"},
      {"by name", L"[{\"filter\": \".+\", \"name\": \"Пароль$\"}]", L"Пароль", CloudConfigType::String,
       L"x", L"***"},
      {"by name, other key", L"[{\"filter\": \".+\", \"name\": \"Пароль$\"}]", L"Логин",
       CloudConfigType::Password, L"x", L"x"},
      {"name and kind", L"[{\"filter\": \".+\", \"name\": \"Пароль$\", \"and_op\": true, \"types\": 3}]",
       L"Пароль", CloudConfigType::String, L"x", L"x"},
      {"name and kind both", L"[{\"filter\": \".+\", \"name\": \"Пароль$\", \"and_op\": true, \"types\": [3]}]",
       L"Пароль", CloudConfigType::Password, L"x", L"***"},
      {"no condition", L"[{\"filter\": \"[0-9]\"}]", L"k", CloudConfigType::String, L"a1b2", L"a***b***"},
      {"an object, not a list", L"{\"filter\": \".+\"}", L"k", CloudConfigType::Password, L"x", L"***"},
      {"empty list", L"[]", L"k", CloudConfigType::String, L"x", L"x"},
  };
  for (const Case& c : cases) {
    config.GetImpl()->SetParameters(std::make_shared<Config::Impl::Parameters>(), true);
    if (c.filters != nullptr) {
      ASSERT_TRUE(config.Set(L"Управление облаком.Параметризация.СкрытиеПаролей", c.filters)) << c.name;
    } else {
      ASSERT_TRUE(config.Set(L"Start", L"1"));
    }
    ClearLines();
    EXPECT_EQ(c.shown, Config::MakeSafetyValue(c.key, c.value, c.kind)) << c.name;
    EXPECT_TRUE(Errors(Lines()).empty()) << c.name;
  }
  const std::vector<PasswordFilter>& filters = config.PasswordFilters();
  EXPECT_EQ(2u, filters.size()) << "the defaults are in force after an empty list";

  ClearLines();
  ASSERT_TRUE(config.Set(L"Управление облаком.Параметризация.СкрытиеПаролей",
                         L"[5, {\"filter\": \"(\"}]"));
  EXPECT_EQ((std::vector<std::wstring>{
                L"Ошибка разбора фильтра паролей из параметра \"Управление облаком.Параметризация."
                L"СкрытиеПаролей\" c индексом 1 и значением \"{\"filter\":\"(\"}\": " +
                Errors(Lines()).at(0).substr(Errors(Lines()).at(0).find(L"}\": ") + 4)}),
            Errors(Lines()));
  EXPECT_EQ(L"***", Config::MakeSafetyValue(L"k", L"x", CloudConfigType::Password))
      << "the defaults stay in force";
  EXPECT_EQ(2u, filters.size()) << "a list handed out stays valid";
}

// A replaced filter list is freed once nothing holds it; the list handed out
// by PasswordFilters() stays until the same thread asks again.
TEST_F(Apply, ReplacedPasswordFilterListsAreFreed) {
  Config& config = Config::Instance();
  const wchar_t* const kKey = L"Управление облаком.Параметризация.СкрытиеПаролей";
  const auto filters_for = [](int i) {
    return L"[{\"filter\": \"x" + std::to_wstring(i) + L"\"}]";
  };
  ASSERT_TRUE(config.Set(kKey, filters_for(0)));
  std::weak_ptr<const std::vector<PasswordFilter>> first = config.GetImpl()->CurrentPasswordFilters();
  std::vector<std::weak_ptr<const std::vector<PasswordFilter>>> published;
  for (int i = 1; i <= 20; ++i) {
    ASSERT_TRUE(config.Set(kKey, filters_for(i)));
    published.push_back(config.GetImpl()->CurrentPasswordFilters());
  }
  EXPECT_TRUE(first.expired());
  for (std::size_t i = 0; i + 1 < published.size(); ++i) {
    EXPECT_TRUE(published[i].expired()) << "list " << i + 1;
  }

  const std::vector<PasswordFilter>& handed_out = config.PasswordFilters();
  const std::weak_ptr<const std::vector<PasswordFilter>> held = published.back();
  ASSERT_TRUE(config.Set(kKey, filters_for(99)));
  ASSERT_FALSE(held.expired()) << "a list in use stays";
  ASSERT_EQ(1u, handed_out.size());
  EXPECT_EQ(L"x20", handed_out[0].filter->Str());
  EXPECT_EQ(L"x99", config.PasswordFilters().at(0).filter->Str());
  EXPECT_TRUE(held.expired()) << "asking again lets the old list go";
}

class HashingProvider : public BasicConfigurationProvider {
 public:
  std::wstring GetPasswordHash(const StringView& value, const StringView&) override {
    return L"#" + std::to_wstring(value.size());
  }
};

TEST_F(Apply, ProviderSuppliesTheHashAndTheLogShowsIt) {
  ConfigParamMap map = Map({{L"Pw", L"secret", CloudConfigType::Password}, {L"Text", L"visible", CloudConfigType::String}});
  ASSERT_TRUE(FillConfig(map, true));
  {
    Factory::TemplateItem<BasicConfigurationProvider, HashingProvider, true> item(
        GetConfigurationLoaderFactory());
    EXPECT_EQ(L"#6", Config::MakeSafetyValue(L"Pw", L"secret", CloudConfigType::Password));
  }
  bool changed = true;
  EXPECT_TRUE(GetConfigurationProvider().ReloadConfig(changed));
  EXPECT_FALSE(changed);

  ClearLines();
  LogConfigParams();
  std::vector<std::wstring> texts;
  for (const auto& line : Lines()) texts.push_back(line.second);
  const std::wstring ruler(73, L'-');
  EXPECT_EQ((std::vector<std::wstring>{
                L"------------------------------Configuration------------------------------",
                L"Pw = ***", L"Text = visible", ruler}),
            texts);
  ClearLines();
  max_level_ = 0;
  LogConfigParams();
  EXPECT_TRUE(Lines().empty());
}

}  // namespace
}  // namespace vuri
