#pragma once

// Translation of texts a user may see, and the interface language. Without an
// installed translator every text is returned as written; the strict
// functions of Translation then raise an error instead.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include <boost/optional.hpp>

#include "base/export.h"
#include "base/methods/factory.h"
#include "base/strings/string_view.h"

namespace vuri {

class VURI_EXPORT ITranslator {
 public:
  virtual std::wstring Translate(StringView text, StringView context) const = 0;
  virtual std::wstring TranslateTo(StringView text, StringView context, StringView language) const = 0;
  virtual std::wstring TranslateTo(StringView text, StringView context, std::uint64_t number,
                                   StringView language) const = 0;
  virtual boost::optional<std::wstring> TryTranslate(StringView text, StringView context) const = 0;
  virtual std::wstring TranslateWithoutContext(StringView text) const = 0;
  virtual std::wstring SelectPluralInt(StringView text, std::uint64_t number, StringView context) const = 0;
  virtual boost::optional<std::wstring> TrySelectPluralInt(StringView text, std::uint64_t number,
                                                           StringView context) const = 0;
  virtual boost::optional<std::wstring> TrySelectPluralDouble(StringView text, double value,
                                                              StringView context) const;
  virtual std::wstring SelectPluralDouble(StringView text, double value, StringView context) const = 0;
  virtual std::wstring TranslateToWithoutContext(StringView text, StringView language) const;
  virtual ~ITranslator();
};

// The translator registry. Install or clear before other threads translate.
class VURI_EXPORT Translation {
 public:
  static std::wstring Translate(StringView text, StringView context);
  static std::wstring SelectPluralInt(StringView text, std::uint64_t number, StringView context);
  static std::wstring SelectPluralDouble(StringView text, double value, StringView context);
  static boost::optional<std::wstring> TrySelectPluralInt(StringView text, std::uint64_t number,
                                                          StringView context);
  static boost::optional<std::wstring> TryTranslate(StringView text, StringView context);
  static std::wstring TranslateTo(StringView text, StringView context, StringView language);
  static std::wstring TranslateTo(StringView text, StringView context, std::uint64_t number,
                                  StringView language);
  static bool HasRegisteredTranslator() noexcept;
  static const ITranslator& GetRegisteredTranslator();
  static void RegisterTranslator(std::unique_ptr<ITranslator> translator);
  static void ClearTranslator();

  static std::unique_ptr<ITranslator> mTranslator;
};

namespace detail {
VURI_EXPORT std::wstring RkInt(StringView text, StringView context, std::uint64_t number);
VURI_EXPORT std::wstring RkDouble(StringView text, StringView context, double value);
template <class T>
std::uint64_t PluralNumber(T value) {
  if constexpr (std::is_signed<T>::value) {
    return value < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(value)
                     : static_cast<std::uint64_t>(value);
  } else {
    return static_cast<std::uint64_t>(value);
  }
}
}  // namespace detail

VURI_EXPORT std::wstring rk(const std::wstring& text);
VURI_EXPORT std::wstring rk(StringView text);
VURI_EXPORT std::wstring rk(const std::wstring& text, const std::wstring& context);
VURI_EXPORT std::wstring rk(StringView text, StringView context);
VURI_EXPORT std::wstring rk(const wchar_t* text);

// Number forms: the absolute value of integers goes to SelectPluralInt,
// floating values to SelectPluralDouble.
template <class N, class = std::enable_if_t<std::is_arithmetic<N>::value && !std::is_same<N, bool>::value>>
std::wstring rk(StringView text, StringView context, N number) {
  if constexpr (std::is_floating_point<N>::value) {
    return detail::RkDouble(text, context, static_cast<double>(number));
  } else {
    return detail::RkInt(text, context, detail::PluralNumber(number));
  }
}
template <class N, class = std::enable_if_t<std::is_arithmetic<N>::value && !std::is_same<N, bool>::value>>
std::wstring rk(StringView text, N number) {
  return rk(text, StringView(), number);
}
template <class N, class = std::enable_if_t<std::is_arithmetic<N>::value && !std::is_same<N, bool>::value>>
std::wstring rk(const std::wstring& text, N number) {
  return rk(StringView(text), StringView(), number);
}
template <class N, class = std::enable_if_t<std::is_arithmetic<N>::value && !std::is_same<N, bool>::value>>
std::wstring rk(const std::wstring& text, const std::wstring& context, N number) {
  return rk(StringView(text), StringView(context), number);
}

template <class N, class = std::enable_if_t<std::is_arithmetic<N>::value && !std::is_same<N, bool>::value>>
std::wstring rk(const wchar_t* text, N number) {
  return rk(StringView(text), StringView(), number);
}
template <class N, class = std::enable_if_t<std::is_arithmetic<N>::value && !std::is_same<N, bool>::value>>
std::wstring rk(const wchar_t* text, const wchar_t* context, N number) {
  return rk(StringView(text), StringView(context), number);
}
VURI_EXPORT std::wstring rk(const wchar_t* text, const wchar_t* context);

VURI_EXPORT boost::optional<std::wstring> try_rk(StringView text);
VURI_EXPORT boost::optional<std::wstring> try_rk(StringView text, StringView context);
VURI_EXPORT boost::optional<std::wstring> try_rk(StringView text, long long number);
VURI_EXPORT boost::optional<std::wstring> try_rk(StringView text, StringView context, long long number);
VURI_EXPORT std::wstring try_rk2(StringView text);
VURI_EXPORT std::wstring try_rk2(StringView text, StringView context);
VURI_EXPORT std::wstring try_rk2(StringView text, long long number);
VURI_EXPORT std::wstring try_rk2(StringView text, StringView context, long long number);
VURI_EXPORT std::wstring try_rk_to(StringView text, StringView context, long long number, StringView language);
VURI_EXPORT std::wstring try_rk_to(StringView text, StringView context, StringView language);
VURI_EXPORT std::wstring try_rk_to(StringView text, StringView language);

// The provider of the interface language, through its factory.
class VURI_EXPORT IAppLanguageProvider : public Factory::BaseFactoryObject<IAppLanguageProvider> {
 public:
  ~IAppLanguageProvider() override;
  // The override of the call context when present, else the provider's code.
  std::wstring CurrentLanguageIsoCode() const;
  virtual std::wstring ImplCurrentLanguageIsoCode() const = 0;
};

// The default provider: "ru-RU".
class VURI_EXPORT EmptyLanguageProvider : public IAppLanguageProvider {
 public:
  std::wstring ImplCurrentLanguageIsoCode() const override;
};

VURI_EXPORT Factory::AbstractFactory& GetLanguageProviderFactory();
// The interface language of the current call context. Never throws.
VURI_EXPORT std::wstring CurrentLanguageIsoCode() noexcept;
VURI_EXPORT void SetLanguageContext(const std::wstring& code);
VURI_EXPORT void SetLanguageContext(StringView code);
VURI_EXPORT void ResetLanguageContext();

// Sets the language of the call context for a scope.
class VURI_EXPORT ScopeLanguageContext {
 public:
  explicit ScopeLanguageContext(const std::wstring& code);
  explicit ScopeLanguageContext(StringView code);
  ~ScopeLanguageContext();
  ScopeLanguageContext(const ScopeLanguageContext&) = delete;
  ScopeLanguageContext& operator=(const ScopeLanguageContext&) = delete;

 private:
  std::wstring previous_;
};

}  // namespace vuri
