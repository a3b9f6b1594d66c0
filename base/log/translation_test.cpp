#include "base/log/translation.h"

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/log/fake_log_environment.h"

namespace vuri {
namespace {

// Answers with marked texts and notes the numbers it was given.
class MarkingTranslator final : public ITranslator {
 public:
  explicit MarkingTranslator(std::vector<std::string>* calls) : calls_(calls) {}
  std::wstring Translate(StringView text, StringView) const override {
    calls_->push_back("Translate");
    return L"T:" + text.to_string();
  }
  std::wstring TranslateTo(StringView text, StringView, StringView language) const override {
    return language.to_string() + L":" + text.to_string();
  }
  std::wstring TranslateTo(StringView text, StringView, std::uint64_t n, StringView) const override {
    return text.to_string() + std::to_wstring(n);
  }
  boost::optional<std::wstring> TryTranslate(StringView text, StringView) const override {
    return L"Try:" + text.to_string();
  }
  std::wstring TranslateWithoutContext(StringView text) const override { return text.to_string(); }
  std::wstring SelectPluralInt(StringView, std::uint64_t n, StringView) const override {
    calls_->push_back("Int " + std::to_string(n));
    return L"int";
  }
  boost::optional<std::wstring> TrySelectPluralInt(StringView, std::uint64_t n, StringView) const override {
    return L"try int " + std::to_wstring(n);
  }
  std::wstring SelectPluralDouble(StringView, double v, StringView) const override {
    calls_->push_back("Double " + std::to_string(v));
    return L"double";
  }

 private:
  std::vector<std::string>* calls_;
};

TEST(TranslationTest, WithoutTranslator) {
  log::testing::LogTestEnvironment env;
  Translation::ClearTranslator();
  EXPECT_EQ(L"text", rk(L"text"));
  EXPECT_EQ(L"text", rk(L"text", -5));
  EXPECT_FALSE(try_rk(StringView(L"text")));
  EXPECT_EQ(L"text", try_rk2(StringView(L"text")));
  EXPECT_EQ(L"", Translation::Translate(L"", L""));
  for (auto call : {+[] { Translation::Translate(L"x", L""); }, +[] { Translation::TryTranslate(L"", L""); }}) {
    try {
      call();
      FAIL();
    } catch (const Exception& e) {
      EXPECT_EQ(L"Модуль интернационализации для перевода не установлен, функции перевода отключены.",
                e.ErrorMessage());
    }
  }
  EXPECT_EQ(L"Модуль интернационализации для перевода не установлен, функции перевода отключены.",
            env.log->Messages().back());
}

TEST(TranslationTest, WithTranslator) {
  std::vector<std::string> calls;
  Translation::RegisterTranslator(std::make_unique<MarkingTranslator>(&calls));
  EXPECT_EQ(L"", rk(L""));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(L"T:a", rk(L"a"));
  rk(L"a", -5);
  rk(L"a", static_cast<unsigned char>(200));
  rk(L"a", 1.5f);
  EXPECT_EQ((std::vector<std::string>{"Translate", "Int 5", "Int 200", "Double 1.500000"}), calls);
  EXPECT_EQ(L"try int 7", *try_rk(StringView(L"a"), -7LL));
  EXPECT_EQ(L"", *try_rk(StringView(L""), 3LL));
  Translation::ClearTranslator();
}

TEST(InterfaceLanguageTest, ScopesNestAndRestore) {
  log::testing::LogTestEnvironment env;
  EXPECT_EQ(L"ru-RU", CurrentLanguageIsoCode());
  {
    ScopeLanguageContext a(std::wstring(L"en-US"));
    EXPECT_EQ(L"en-US", CurrentLanguageIsoCode());
    {
      ScopeLanguageContext b(std::wstring(L"de-DE"));
      EXPECT_EQ(L"de-DE", CurrentLanguageIsoCode());
    }
    EXPECT_EQ(L"en-US", CurrentLanguageIsoCode());
  }
  EXPECT_EQ(L"ru-RU", CurrentLanguageIsoCode());
  EXPECT_EQ(L"Задан пользовательский язык: en-US", env.log->Messages().front());
}

class LoopingProvider final : public IAppLanguageProvider {
 public:
  std::wstring ImplCurrentLanguageIsoCode() const override { return L"x-" + ::vuri::CurrentLanguageIsoCode(); }
};

TEST(InterfaceLanguageTest, ProviderLoopIsCut) {
  log::testing::LogTestEnvironment env;
  Factory::TemplateItem<IAppLanguageProvider, LoopingProvider, true> item(GetLanguageProviderFactory());
  EXPECT_EQ(L"x-ru-RU", CurrentLanguageIsoCode());
  EXPECT_EQ(std::vector<std::wstring>{
                L"Обнаружено зацикливание внутри провайдера языка, выбран язык по умолчанию ru-RU"},
            env.log->Messages());
}

}  // namespace
}  // namespace vuri
