// Typed reads of configuration parameters: tracking and the undescribed-
// parameter check first, then the current snapshot, read without a lock.
#include <limits>

#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/config/config.h"
#include "base/config/config_log.h"
#include "base/config/value_conversion.h"
#include "base/strings/format.h"
#include "base/values/hash_table.h"
#include "base/values/opt_array.h"

namespace vuri {
namespace {

using Parameters = Config::Impl::Parameters;

// Set while the calling context writes a mismatch warning.
ContextSpecificPtr<bool>& MismatchGuard() {
  static ContextSpecificPtr<bool>* guard = new ContextSpecificPtr<bool>();
  return *guard;
}

[[noreturn]] void ThrowReadError(const std::wstring& message) {
  config_log::ErrorMsg(message);
  throw Exception(-1, message, detail::InternalErrorUserMessage());
}

// The name under which a value of type T is stored.
template <class T>
std::wstring LookupName(const std::wstring& key) {
  if constexpr (std::is_same<T, ClusterEndpoint>::value) {
    return BuildClusterEndpointParameterName(StringView(key.data(), key.size()));
  } else {
    return key;
  }
}

// int is read as long long and narrowed.
template <class T>
struct Stored {
  using type = T;
};
template <>
struct Stored<int> {
  using type = long long;
};

template <class T>
T FromStored(const typename Stored<T>::type& value, const std::wstring& key) {
  if constexpr (std::is_same<T, int>::value) {
    return detail::NarrowConfigInteger(value, key);
  } else {
    (void)key;
    return value;
  }
}

// Steps 1-3 of every public read.
std::shared_ptr<Parameters> StartRead(const Config::Impl& impl, const std::wstring& key) {
  impl.Track(key);
  impl.WarnUndescribedParameter(key);
  return impl.GetParameters();
}

template <class T>
T ReadWithDefault(const Config::Impl& impl, const std::wstring& key, const T& default_value) {
  const auto snapshot = StartRead(impl, key);
  const auto value = Config::Impl::ReadParameter<typename Stored<T>::type>(*snapshot, key);
  return value ? FromStored<T>(*value, key) : default_value;
}

template <class T>
boost::optional<T> ReadOptional(const Config::Impl& impl, const std::wstring& key) {
  const auto snapshot = StartRead(impl, key);
  const auto value = Config::Impl::ReadParameter<typename Stored<T>::type>(*snapshot, key);
  boost::optional<T> result;
  if (value) {
    result.emplace(FromStored<T>(*value, key));
  }
  return result;
}

template <class T>
T ReadOrThrow(const Config::Impl& impl, const std::wstring& key) {
  const auto snapshot = StartRead(impl, key);
  return FromStored<T>(
      Config::Impl::ReadParameterOrThrow<typename Stored<T>::type>(*snapshot, key), key);
}

}  // namespace

int detail::NarrowConfigInteger(long long value, const std::wstring& key) {
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    ThrowReadError(
        Format(L"Значение %1% параметра \"%2%\" выходит за пределы допустимых значений!", value, key));
  }
  return static_cast<int>(value);
}

template <class T>
boost::optional<T> Config::Impl::ReadParameter(const Parameters& snapshot,
                                               const std::wstring& key) {
  const std::wstring name = LookupName<T>(key);
  bool* guard = nullptr;
  try {
    const auto it = snapshot.Records().find(name);
    if (it == snapshot.Records().end()) {
      return boost::none;
    }
    bool ok = false;
    T value = ConvertParameter<T>(*it->second, ok);
    if (ok) {
      return value;
    }
    bool& in_warning = MismatchGuard().GetOrCreate();
    if (in_warning) {
      return boost::none;
    }
    in_warning = true;
    guard = &in_warning;
    const std::wstring warning =
        L" Запрашиваемый тип параметра(" + name + L") не соответствует исходному(" +
        Config::MakeSafetyValue(name, it->second->VisibleText(), it->second->kind) +
        L"), возвращено значение по умолчанию ";
    try {
      config_log::WarningMsg(warning);
    } catch (...) {
      // Writing the warning never fails the read.
    }
    in_warning = false;
    return boost::none;
  } catch (const Exception& error) {
    if (guard != nullptr) {
      *guard = false;
    }
    ThrowReadError(
        Format(L"Ошибка при чтении параметра \"%1%\": %2%", name, error.ErrorMessage()));
  } catch (...) {
    if (guard != nullptr) {
      *guard = false;
    }
    throw;
  }
}

template <class T>
T Config::Impl::ReadParameterOr(const Parameters& snapshot, const std::wstring& key,
                                const T& default_value) {
  boost::optional<T> value = ReadParameter<T>(snapshot, key);
  return value ? *value : default_value;
}

template <class T>
T Config::Impl::ReadParameterOrThrow(const Parameters& snapshot, const std::wstring& key) {
  const std::wstring name = LookupName<T>(key);
  const auto it = snapshot.Records().find(name);
  if (it == snapshot.Records().end()) {
    ThrowReadError(Format(L"Не задан параметр \"%1%\"", name));
  }
  bool ok = false;
  T value = ConvertParameter<T>(*it->second, ok);
  if (!ok) {
    ThrowReadError(Format(L"Параметр \"%1%\" не соответствует запрашиваемому типу данных", name));
  }
  return value;
}

#define VURI_CONFIG_DEFINE_SNAPSHOT_READS(T)                                                       \
  template boost::optional<T> Config::Impl::ReadParameter<T>(const Parameters&,        \
                                                                         const std::wstring&);     \
  template T Config::Impl::ReadParameterOr<T>(const Parameters&, const std::wstring&,  \
                                                          const T&);                               \
  template T Config::Impl::ReadParameterOrThrow<T>(const Parameters&,                  \
                                                               const std::wstring&);
VURI_CONFIG_DEFINE_SNAPSHOT_READS(std::wstring)
VURI_CONFIG_DEFINE_SNAPSHOT_READS(bool)
VURI_CONFIG_DEFINE_SNAPSHOT_READS(long long)
VURI_CONFIG_DEFINE_SNAPSHOT_READS(double)
VURI_CONFIG_DEFINE_SNAPSHOT_READS(Time)
VURI_CONFIG_DEFINE_SNAPSHOT_READS(Date)
VURI_CONFIG_DEFINE_SNAPSHOT_READS(DateTime)
VURI_CONFIG_DEFINE_SNAPSHOT_READS(HashTable)
VURI_CONFIG_DEFINE_SNAPSHOT_READS(AnyValue)
VURI_CONFIG_DEFINE_SNAPSHOT_READS(OptArray<std::wstring>)
VURI_CONFIG_DEFINE_SNAPSHOT_READS(OptArray<long long>)
VURI_CONFIG_DEFINE_SNAPSHOT_READS(ClusterEndpoint)
#undef VURI_CONFIG_DEFINE_SNAPSHOT_READS

#define VURI_CONFIG_DEFINE_READS(T)                                                   \
  template <>                                                                         \
  T Config::Get<T>(const std::wstring& key, const T& default_value) const {           \
    return ReadWithDefault<T>(*impl_, key, default_value);                            \
  }                                                                                   \
  template <>                                                                         \
  boost::optional<T> Config::TryGet<T>(const std::wstring& key) const {               \
    return ReadOptional<T>(*impl_, key);                                              \
  }                                                                                   \
  template <>                                                                         \
  T Config::GetOrThrow<T>(const std::wstring& key) const {                            \
    return ReadOrThrow<T>(*impl_, key);                                               \
  }
VURI_CONFIG_READABLE_TYPES(VURI_CONFIG_DEFINE_READS)
#undef VURI_CONFIG_DEFINE_READS

std::wstring Config::GetOrThrow(const std::wstring& key) const {
  return GetOrThrow<std::wstring>(key);
}

bool Config::GetBool(const std::wstring& key, bool default_value) const {
  return Get<bool>(key, default_value);
}

}  // namespace vuri
