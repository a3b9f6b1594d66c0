#include "base/config/config_provider.h"


#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/config/config_log.h"
#include "base/config/value_conversion.h"
#include "base/strings/format.h"
#include "base/values/mixed_array.h"

namespace vuri {
namespace {

const wchar_t kFiltersKey[] = L"Управление облаком.Параметризация.СкрытиеПаролей";

std::vector<PasswordFilter> DefaultFilters() {
  std::vector<PasswordFilter> filters(2);
  filters[0].filter = RegExp(std::wstring(L"^.*$"), 0);
  filters[0].types = CloudConfigType2Bit(CloudConfigType::Password);
  filters[1].filter = RegExp(std::wstring(LR"((":\s*")([^"]*)("))"), 0);
  filters[1].types = CloudConfigType2Bit(CloudConfigType::PasswordTable);
  return filters;
}

std::wstring MessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.ErrorMessage();
  } catch (const std::exception& e) {
    std::wstring out;
    for (const char* c = e.what(); *c != '\0'; ++c) {
      const unsigned char byte = static_cast<unsigned char>(*c);
      out.push_back(byte < 0x80 ? static_cast<wchar_t>(byte) : L'\uFFFD');
    }
    return out;
  } catch (...) {
    return L"Неизвестная ошибка";
  }
}

PasswordFilter BuildFilter(const HashTable& object) {
  PasswordFilter filter;
  if (const AnyValue* types = object.TryGetItem(L"types")) {
    if (types->Type() == AnyValue::ValueType::Int) {
      filter.types |= CloudConfigType2Bit(static_cast<CloudConfigType>(types->AsInt()));
    } else if (types->Type() == AnyValue::ValueType::Array) {
      for (const AnyValue& item : types->ArrayRef()) {
        if (item.Type() == AnyValue::ValueType::Int) {
          filter.types |= CloudConfigType2Bit(static_cast<CloudConfigType>(item.AsInt()));
        }
      }
    }
  }
  const AnyValue* name = object.TryGetItem(L"name");
  if (name != nullptr && name->Type() == AnyValue::ValueType::Text) {
    filter.name = RegExp(name->TextRef(), 0);
  }
  const AnyValue* and_op = object.TryGetItem(L"and_op");
  if (and_op != nullptr && and_op->Type() == AnyValue::ValueType::Bool) {
    filter.and_op = and_op->AsBool();
  }
  const AnyValue* pattern = object.TryGetItem(L"filter");
  if (pattern != nullptr && pattern->Type() == AnyValue::ValueType::Text) {
    filter.filter = RegExp(pattern->TextRef(), 0);
  }
  return filter;
}

bool Applies(const PasswordFilter& filter, StringView name, CloudConfigType kind) {
  const bool kind_condition = filter.types != 0 && (filter.types & CloudConfigType2Bit(kind)) != 0;
  const bool name_condition = filter.name && filter.name->Matches(name);
  if (filter.and_op && filter.types != 0 && filter.name) {
    return kind_condition && name_condition;
  }
  if (filter.types == 0 && !filter.name) {
    return true;
  }
  return kind_condition || name_condition;
}

// The default provider's registration, made while the library loads.
Factory::TemplateItem<BasicConfigurationProvider, BasicConfigurationProvider, true>
    default_provider(GetConfigurationLoaderFactory());

}  // namespace

BasicConfigurationProvider::~BasicConfigurationProvider() = default;
void BasicConfigurationProvider::LoadConfig() {}
void BasicConfigurationProvider::AfterModulesLoadConfig() {}
bool BasicConfigurationProvider::ReloadConfig(bool& changed) {
  changed = false;
  return true;
}
std::wstring BasicConfigurationProvider::GetPasswordHash(const StringView&, const StringView&) {
  return std::wstring();
}

Factory::AbstractFactory& GetConfigurationLoaderFactory() {
  static Factory::AbstractFactory factory;
  return factory;
}

BasicConfigurationProvider& GetConfigurationProvider() {
  BasicConfigurationProvider* provider =
      Factory::GetInstance<BasicConfigurationProvider>(GetConfigurationLoaderFactory());
  if (provider == nullptr) {
    const std::wstring message =
        L"[cfg monitor] ### Cannot get instance of configuration loader factory";
    config_log::ErrorMsg(message);
    throw Exception(-1, message, detail::InternalErrorUserMessage());
  }
  return *provider;
}

std::wstring MakeSafetyConfigValueImpl(StringView name, StringView value, CloudConfigType kind,
                                       StringView extra) {
  std::wstring result(value.data(), value.size());
  const auto filters = Config::Instance().GetImpl()->CurrentPasswordFilters();
  if (!filters) {
    return result;
  }
  for (const PasswordFilter& filter : *filters) {
    if (!filter.filter || !Applies(filter, name, kind) || !filter.filter->Search(result)) {
      continue;
    }
    result = filter.filter->Replace(result, [&](const RegExpMatchResult& match) {
      std::wstring hash = GetConfigurationProvider().GetPasswordHash(value, extra);
      if (hash.empty()) {
        hash = L"***";
      }
      if (match.Size() == 4) {
        return match[1].to_string() + hash + match[3].to_string();
      }
      if (match.Size() == 3) {
        return match[1].to_string() + hash;
      }
      return hash;
    });
  }
  return result;
}

std::wstring Config::MakeSafetyValue(StringView name, StringView value, CloudConfigType kind) {
  return MakeSafetyConfigValueImpl(name, value, kind, L"");
}

const std::vector<PasswordFilter>& Config::PasswordFilters() const {
  static const std::vector<PasswordFilter> kNone;
  // Holds the list handed out to this thread while the reference is in use.
  thread_local std::shared_ptr<const std::vector<PasswordFilter>> held;
  held = impl_->CurrentPasswordFilters();
  return held ? *held : kNone;
}

std::shared_ptr<const std::vector<PasswordFilter>> Config::Impl::CurrentPasswordFilters() const {
  std::lock_guard<std::mutex> guard(filters_lock_);
  return filters_;
}

namespace {

bool SamePattern(const boost::optional<RegExp>& a, const boost::optional<RegExp>& b) {
  return a.has_value() == b.has_value() && (!a || a->Str() == b->Str());
}

bool SameFilters(const std::vector<PasswordFilter>& a, const std::vector<PasswordFilter>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SamePattern(a[i].filter, b[i].filter) || a[i].types != b[i].types ||
        !SamePattern(a[i].name, b[i].name) || a[i].and_op != b[i].and_op) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Publishes `filters` unless the current list is the same. The list it
// replaces lives on only while a reader still holds it.
static void Publish(std::mutex& lock, std::shared_ptr<const std::vector<PasswordFilter>>& current,
                    std::vector<PasswordFilter> filters) {
  auto published = std::make_shared<const std::vector<PasswordFilter>>(std::move(filters));
  std::shared_ptr<const std::vector<PasswordFilter>> replaced;
  std::lock_guard<std::mutex> guard(lock);
  if (current && SameFilters(*current, *published)) {
    return;
  }
  // The old list is freed after the lock is released.
  replaced = std::move(current);
  current = std::move(published);
}

bool Config::Impl::LoadPasswordFilters(std::vector<PasswordFilter>& filters) {
  std::shared_ptr<const Parameters::Data> record = Read(kFiltersKey);
  if (!record) {
    return false;
  }
  bool ok = false;
  const AnyValue value = ConvertParameter<AnyValue>(*record, ok);
  if (!ok) {
    return false;
  }
  try {
    if (value.Type() != AnyValue::ValueType::Array || value.ArrayRef().Size() == 0) {
      return false;
    }
    filters.clear();
    unsigned long index = 0;
    for (const AnyValue& element : value.ArrayRef()) {
      if (element.Type() == AnyValue::ValueType::Object) {
        try {
          filters.push_back(BuildFilter(element.ObjectRef()));
        } catch (...) {
          config_log::ErrorMsg(Format(
              L"Ошибка разбора фильтра паролей из параметра \"%1%\" c индексом %2% и значением \"%3%\": %4%",
              std::wstring(kFiltersKey), index, element.ToString(), MessageOf(std::current_exception())));
          return false;
        }
      }
      ++index;
    }
    return true;
  } catch (...) {
    config_log::ErrorMsg(
        Format(L"Ошибка разбора фильтра паролей из параметра \"%1%\" со значением \"%2%\": %3%",
               std::wstring(kFiltersKey), value.ToString(), MessageOf(std::current_exception())));
    return false;
  }
}

void Config::Impl::UpdatePasswordFilters() {
  std::vector<PasswordFilter> filters;
  if (!LoadPasswordFilters(filters) || filters.empty()) {
    filters = DefaultFilters();
  }
  Publish(filters_lock_, filters_, std::move(filters));
}

void LogConfigParams() {
  const std::wstring ruler(73, L'-');
  if (config_log::CheckLevel(1)) {
    config_log::Write(1, L"------------------------------Configuration------------------------------");
  }
  Config::Instance().Visit(
      [](const std::wstring& key, const std::wstring& text, CloudConfigType kind) {
        if (config_log::CheckLevel(1)) {
          config_log::Write(1, key + L" = " + MakeSafetyConfigValueImpl(key, text, kind, L""));
        }
      });
  if (config_log::CheckLevel(1)) {
    config_log::Write(1, ruler);
  }
}

}  // namespace vuri
