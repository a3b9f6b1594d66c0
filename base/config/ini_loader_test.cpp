#include "base/config/ini_loader.h"

#include <fstream>
#include <sstream>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/config/config_test_support.h"

namespace vuri {
namespace {

using Loading = testing_support::ConfigFixture;

const std::wstring kBase = L"/srv/app";

IniParser Parse(const std::string& utf8) {
  std::istringstream stream(utf8);
  return IniParser(stream, Encoding::UTF8);
}

TEST_F(Loading, FillConfigFromSectionsAndModules) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"Keep", L"a=old"));
  ASSERT_TRUE(config.Set(L"Keep.a", L"mine"));
  IniParser parser = Parse(
      "top=not loaded\n"
      "[Базовая конфигурация]\nИмя=служба\n"
      "[Раздел]\nЧисло=42\nСоставной=a=1 b=2\nМодули=lib:modules\n"
      "[Другой]\nМодули=mods\n");
  ASSERT_TRUE(FillConfig(parser, kBase, L""));
  EXPECT_EQ(L"служба", config.Get(L"Имя"));
  EXPECT_EQ(L"служба", config.Get(L"Базовая конфигурация.Имя"));
  EXPECT_EQ(42, config.Get<int>(L"Раздел.Число", 0));
  EXPECT_EQ(L"1", config.Get(L"Раздел.Составной.a")) << "compound values gain their parts";
  EXPECT_EQ(L"mine", config.Get(L"Keep.a")) << "expanded parts do not replace store values";
  EXPECT_EQ(L"lib:modules", config.Get(L"Раздел.Модули"));
  EXPECT_EQ(L"/srv/app/mods", config.Get(L"Другой.Модули"));
  EXPECT_EQ(L"/srv/app/modules", config.Get(L"Модули"));
  EXPECT_EQ(L"/srv/app/modules", config.Get(L"Базовая конфигурация.Модули"));
  EXPECT_FALSE(config.IsSet(L"top"));
  EXPECT_FALSE(config.IsSet(L".top"));

  // The module defaults are set only when the store has no "Модули" yet.
  IniParser again = Parse("[Базовая конфигурация]\nМодули=/opt/m\n");
  ASSERT_TRUE(FillConfig(again, L"relative/ignored", L""));
  EXPECT_EQ(L"/opt/m", config.Get(L"Модули"));

  config.Freeze();
  EXPECT_FALSE(FillConfig(again, kBase, L""));
}

TEST_F(Loading, UnreadableKeyIsReportedAfterTheRestIsApplied) {
  Config& config = Config::Instance();
  // Section A has the key B.C, but section A.B exists without C: A.B.C
  // resolves to A.B and fails.
  IniParser parser = Parse("[A]\nB.C=1\nD=2\n[A.B]\nE=3\n");
  try {
    FillConfig(parser, kBase, L"");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Во время заполнения конфигурации произошли ошибки", e.ErrorMessage());
  }
  EXPECT_EQ(L"2", config.Get(L"A.D"));
  EXPECT_EQ(L"3", config.Get(L"A.B.E"));
  EXPECT_FALSE(config.IsSet(L"A.B.C"));
}

TEST_F(Loading, ReadConfigToParamsAndReset) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"Only.InStore", L"x"));
  config.Freeze();
  IniParser parser = Parse(
      "[S]\nK=v\n[__кову__]\nx=1\n");
  ConfigParamMap params;
  ReadConfigToParams(parser, kBase, params);
  EXPECT_EQ(L"/srv/app/modules", std::get<0>(params[L"Модули"]));
  EXPECT_EQ(CloudConfigType::String, std::get<1>(params[L"Модули"]));
  EXPECT_EQ(L"v", std::get<0>(params[L"S.K"]));
  EXPECT_EQ(CloudConfigType::Undetermined, std::get<1>(params[L"S.K"]));

  ConfigParamMap extra;
  extra[L"__кову__время_получения_конфигурации"] = std::make_tuple(std::wstring(L"t1"), CloudConfigType::String);
  extra[L"__кову__рассинхронизация"] = std::make_tuple(std::wstring(L"1"), CloudConfigType::Number);
  ConfigParamMap read;
  EXPECT_TRUE(ResetConfig(parser, kBase, read, extra));
  EXPECT_FALSE(config.IsSet(L"Only.InStore")) << "a reset replaces the configuration";
  EXPECT_FALSE(config.IsFreeze()) << "and lifts the freeze";
  EXPECT_EQ(L"v", config.Get(L"S.K"));
  EXPECT_EQ(L"t1", config.Get(L"__кову__время_получения_конфигурации"));

  // The same file with other service texts is no change, but the texts land.
  extra[L"__кову__время_получения_конфигурации"] = std::make_tuple(std::wstring(L"t2"), CloudConfigType::String);
  extra[L"__кову__рассинхронизация"] = std::make_tuple(std::wstring(L"2"), CloudConfigType::Number);
  read.clear();
  EXPECT_FALSE(ResetConfig(parser, kBase, read, extra));
  EXPECT_EQ(L"t2", config.Get(L"__кову__время_получения_конфигурации"));
  EXPECT_EQ(2, config.Get<int>(L"__кову__рассинхронизация", 0));
  read.clear();
  EXPECT_FALSE(ResetConfig(parser, kBase, read)) << "only the service keys differ";
  EXPECT_EQ(L"", config.Get(L"__кову__рассинхронизация"));
  EXPECT_TRUE(config.IsSet(L"__кову__рассинхронизация")) << "both keys always exist after a reset";
}

TEST_F(Loading, AllowedEndpointParameters) {
  Config& config = Config::Instance();
  ASSERT_TRUE(config.Set(L"__VURI_SERVICE_ENDPOINTS__", L"{\"Облако\": {}, \"B\": 1}"));
  ClearLines();
  AddAllowedEndPointParams();
  ASSERT_EQ(1u, Lines().size());
  EXPECT_EQ(L"Added allowed cloud endpoint config parameters", Lines()[0].second);
  config.Freeze();
  ClearLines();
  for (const wchar_t* key : {L"Облако", L"Облако.Адрес", L"Облако.Аутентификация", L"Облако.Логин",
                             L"Облако.Пароль", L"B.Пароль"}) {
    config.Get(key);
  }
  EXPECT_TRUE(Lines().empty()) << Lines().front().second;
  config.Get(L"Облако.Прочее.X");
  EXPECT_EQ(1u, Lines().size()) << "other keys are still undescribed";
}

TEST_F(Loading, FakeServicePathBesideTheModules) {
  Config& config = Config::Instance();
  EXPECT_EQ(L"modules", GetPathForFakeServiceByConfig());
  const boost::filesystem::path folder =
      boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("kovu-cfg-%%%%-%%%%");
  boost::filesystem::create_directories(folder / "modules");
  ASSERT_TRUE(config.Set(L"Модули", (folder / "modules").wstring()));
  EXPECT_EQ((folder / "modules").wstring(), GetPathForFakeServiceByConfig());
  std::ofstream((folder / "service.vsrv").string()) << "x";
  EXPECT_EQ((folder / "service.vsrv").wstring(), GetPathForFakeServiceByConfig());
  boost::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vuri
