#include "base/log/translation.h"

#include "base/codecs/throw_helpers.h"
#include "base/http/session.h"
#include "base/log/error_log.h"
#include "base/log/logger.h"

namespace vuri {
namespace {

const wchar_t kNoTranslator[] =
    L"Модуль интернационализации для перевода не установлен, функции перевода отключены.";
const wchar_t kOverrideKey[] = L"OVERRIDE_LANGUAGE";

const ITranslator* Installed() noexcept { return Translation::mTranslator.get(); }

const ITranslator& Required() {
  if (const ITranslator* t = Installed()) return *t;
  vuri::detail::ThrowError(kNoTranslator);
}

}  // namespace

std::unique_ptr<ITranslator> Translation::mTranslator;

ITranslator::~ITranslator() = default;

boost::optional<std::wstring> ITranslator::TrySelectPluralDouble(StringView text, double value,
                                                                 StringView context) const {
  return SelectPluralDouble(text, value, context);
}

std::wstring ITranslator::TranslateToWithoutContext(StringView text, StringView language) const {
  return TranslateTo(text, StringView(), language);
}

std::wstring Translation::Translate(StringView text, StringView context) {
  if (text.empty()) return std::wstring();
  return Required().Translate(text, context);
}

std::wstring Translation::SelectPluralInt(StringView text, std::uint64_t number, StringView context) {
  if (text.empty()) return std::wstring();
  return Required().SelectPluralInt(text, number, context);
}

std::wstring Translation::SelectPluralDouble(StringView text, double value, StringView context) {
  if (text.empty()) return std::wstring();
  return Required().SelectPluralDouble(text, value, context);
}

boost::optional<std::wstring> Translation::TrySelectPluralInt(StringView text, std::uint64_t number,
                                                              StringView context) {
  if (text.empty()) return std::wstring();
  return Required().TrySelectPluralInt(text, number, context);
}

boost::optional<std::wstring> Translation::TryTranslate(StringView text, StringView context) {
  return Required().TryTranslate(text, context);
}

std::wstring Translation::TranslateTo(StringView text, StringView context, StringView language) {
  return Required().TranslateTo(text, context, language);
}

std::wstring Translation::TranslateTo(StringView text, StringView context, std::uint64_t number,
                                      StringView language) {
  return Required().TranslateTo(text, context, number, language);
}

bool Translation::HasRegisteredTranslator() noexcept { return Installed() != nullptr; }

const ITranslator& Translation::GetRegisteredTranslator() { return Required(); }

void Translation::RegisterTranslator(std::unique_ptr<ITranslator> translator) {
  mTranslator.swap(translator);
}

void Translation::ClearTranslator() { mTranslator.reset(); }

namespace detail {

std::wstring RkInt(StringView text, StringView context, std::uint64_t number) {
  const ITranslator* t = Installed();
  if (t == nullptr || text.empty()) return text.to_string();
  return t->SelectPluralInt(text, number, context);
}

std::wstring RkDouble(StringView text, StringView context, double value) {
  const ITranslator* t = Installed();
  if (t == nullptr || text.empty()) return text.to_string();
  return t->SelectPluralDouble(text, value, context);
}

}  // namespace detail

std::wstring rk(StringView text, StringView context) {
  const ITranslator* t = Installed();
  if (t == nullptr || text.empty()) return text.to_string();
  return t->Translate(text, context);
}
std::wstring rk(const std::wstring& text) { return rk(StringView(text), StringView()); }
std::wstring rk(StringView text) { return rk(text, StringView()); }
std::wstring rk(const std::wstring& text, const std::wstring& context) {
  return rk(StringView(text), StringView(context));
}
std::wstring rk(const wchar_t* text) { return rk(StringView(text), StringView()); }
std::wstring rk(const wchar_t* text, const wchar_t* context) { return rk(StringView(text), StringView(context)); }

boost::optional<std::wstring> try_rk(StringView text, StringView context) {
  const ITranslator* t = Installed();
  if (t == nullptr) return boost::none;
  return t->TryTranslate(text, context);
}
boost::optional<std::wstring> try_rk(StringView text) { return try_rk(text, StringView()); }
boost::optional<std::wstring> try_rk(StringView text, StringView context, long long number) {
  const ITranslator* t = Installed();
  if (t == nullptr) return boost::none;
  if (text.empty()) return text.to_string();
  return t->TrySelectPluralInt(text, detail::PluralNumber(number), context);
}
boost::optional<std::wstring> try_rk(StringView text, long long number) {
  return try_rk(text, StringView(), number);
}

std::wstring try_rk2(StringView text, StringView context) {
  const ITranslator* t = Installed();
  if (t != nullptr) {
    if (auto translated = t->TryTranslate(text, context)) return *translated;
  }
  return text.to_string();
}
std::wstring try_rk2(StringView text) { return try_rk2(text, StringView()); }
std::wstring try_rk2(StringView text, StringView context, long long number) {
  const ITranslator* t = Installed();
  if (t != nullptr && !text.empty()) {
    if (auto translated = t->TrySelectPluralInt(text, detail::PluralNumber(number), context)) return *translated;
  }
  return text.to_string();
}
std::wstring try_rk2(StringView text, long long number) { return try_rk2(text, StringView(), number); }

std::wstring try_rk_to(StringView text, StringView context, long long number, StringView language) {
  const ITranslator* t = Installed();
  if (t == nullptr) return text.to_string();
  return t->TranslateTo(text, context, detail::PluralNumber(number), language);
}
std::wstring try_rk_to(StringView text, StringView context, StringView language) {
  const ITranslator* t = Installed();
  if (t == nullptr) return text.to_string();
  return t->TranslateTo(text, context, language);
}
std::wstring try_rk_to(StringView text, StringView language) {
  return try_rk_to(text, StringView(), language);
}

// ---- Interface language ------------------------------------------------------

IAppLanguageProvider::~IAppLanguageProvider() = default;

std::wstring IAppLanguageProvider::CurrentLanguageIsoCode() const {
  if (const wchar_t* code = Session::Get(kOverrideKey)) return code;
  return ImplCurrentLanguageIsoCode();
}

std::wstring EmptyLanguageProvider::ImplCurrentLanguageIsoCode() const { return L"ru-RU"; }

Factory::AbstractFactory& GetLanguageProviderFactory() {
  static Factory::AbstractFactory factory;
  static auto* item = new Factory::TemplateItem<IAppLanguageProvider, EmptyLanguageProvider, true>(factory);
  (void)item;
  return factory;
}

std::wstring CurrentLanguageIsoCode() noexcept {
  thread_local bool asking = false;
  try {
    if (asking) {
      ErrorMsg(StringView(L"Обнаружено зацикливание внутри провайдера языка, выбран язык по умолчанию ru-RU"));
      return L"ru-RU";
    }
    asking = true;
    std::wstring result;
    try {
      const IAppLanguageProvider* provider =
          Factory::GetInstance<IAppLanguageProvider>(GetLanguageProviderFactory());
      if (const wchar_t* code = Session::Get(kOverrideKey)) {
        result = code;
      } else if (provider != nullptr) {
        result = provider->ImplCurrentLanguageIsoCode();
      } else {
        result = L"ru-RU";
      }
    } catch (...) {
      result = L"ru-RU";
    }
    asking = false;
    return result;
  } catch (...) {
    asking = false;
    return L"ru-RU";
  }
}

void SetLanguageContext(const std::wstring& code) {
  log::LogConcat(logging::kLogExtended, L"Задан пользовательский язык: ", code);
  Session::Set(std::wstring(kOverrideKey), code);
}

void SetLanguageContext(StringView code) { SetLanguageContext(code.to_string()); }

void ResetLanguageContext() { Session::Reset(kOverrideKey); }

ScopeLanguageContext::ScopeLanguageContext(const std::wstring& code) {
  if (const wchar_t* current = Session::Get(kOverrideKey)) previous_ = current;
  SetLanguageContext(code);
}

ScopeLanguageContext::ScopeLanguageContext(StringView code) : ScopeLanguageContext(code.to_string()) {}

ScopeLanguageContext::~ScopeLanguageContext() {
  try {
    if (!previous_.empty()) {
      SetLanguageContext(previous_);
    } else {
      ResetLanguageContext();
    }
  } catch (...) {
  }
}

}  // namespace vuri
