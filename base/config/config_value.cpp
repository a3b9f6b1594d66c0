#include "base/config/config_value.h"

#include "base/config/value_conversion.h"
#include "base/values/hash_table.h"
#include "base/values/opt_array.h"

namespace vuri {
namespace {

using Parameters = Config::Impl::Parameters;

template <class T>
Value<T> MakeValue(std::wstring key, T default_value, T initial, std::int64_t revision) {
  using Impl = typename Value<T>::template ValueImpl<Option<T>>;
  return Value<T>(new Impl(Option<T>(std::move(key), std::move(default_value), std::move(initial),
                                     revision)));
}

// Tracking, the undescribed-parameter check and then the revision, read
// before the snapshot so that a change landing in between is seen next time.
std::shared_ptr<Parameters> StartRead(const Config::Impl& impl, const std::wstring& key,
                                      std::int64_t& revision) {
  impl.Track(key);
  impl.WarnUndescribedParameter(key);
  revision = impl.Revision().load(std::memory_order_acquire);
  return impl.GetParameters();
}

template <class T>
Value<T> CreateWithDefault(const Config::Impl& impl, const std::wstring& key, T default_value) {
  std::int64_t revision = 0;
  const auto snapshot = StartRead(impl, key, revision);
  T initial = Config::Impl::ReadParameterOr<T>(*snapshot, key, default_value);
  return MakeValue<T>(key, std::move(default_value), std::move(initial), revision);
}

template <class T>
Value<T> CreateOrThrow(const Config::Impl& impl, const std::wstring& key) {
  std::int64_t revision = 0;
  const auto snapshot = StartRead(impl, key, revision);
  T initial = Config::Impl::ReadParameterOrThrow<T>(*snapshot, key);
  return MakeValue<T>(key, T(), std::move(initial), revision);
}

}  // namespace

#define VURI_CONFIG_DEFINE_LIVE_VALUES(T)                                                \
  template <>                                                                            \
  Value<T> Config::GetValue<T>(const std::wstring& key, T default_value) const {         \
    return CreateWithDefault<T>(*impl_, key, std::move(default_value));                  \
  }                                                                                      \
  template <>                                                                            \
  Value<T> Config::GetValueOrThrow<T>(const std::wstring& key) const {                   \
    return CreateOrThrow<T>(*impl_, key);                                                \
  }
VURI_CONFIG_DEFINE_LIVE_VALUES(std::wstring)
VURI_CONFIG_DEFINE_LIVE_VALUES(bool)
VURI_CONFIG_DEFINE_LIVE_VALUES(long long)
VURI_CONFIG_DEFINE_LIVE_VALUES(double)
VURI_CONFIG_DEFINE_LIVE_VALUES(Time)
VURI_CONFIG_DEFINE_LIVE_VALUES(Date)
VURI_CONFIG_DEFINE_LIVE_VALUES(DateTime)
VURI_CONFIG_DEFINE_LIVE_VALUES(HashTable)
VURI_CONFIG_DEFINE_LIVE_VALUES(AnyValue)
VURI_CONFIG_DEFINE_LIVE_VALUES(OptArray<std::wstring>)
VURI_CONFIG_DEFINE_LIVE_VALUES(OptArray<long long>)
VURI_CONFIG_DEFINE_LIVE_VALUES(ClusterEndpoint)
#undef VURI_CONFIG_DEFINE_LIVE_VALUES

// int is read as long long and must fit into 32 bits, the default included
// only when it was not read.
template <>
Value<int> Config::GetValue<int>(const std::wstring& key, int default_value) const {
  std::int64_t revision = 0;
  const auto snapshot = StartRead(*impl_, key, revision);
  int initial = default_value;
  if (const auto read = Impl::ReadParameter<long long>(*snapshot, key)) {
    initial = detail::NarrowConfigInteger(*read, key);
  }
  return MakeValue<int>(key, default_value, initial, revision);
}

template <>
Value<int> Config::GetValueOrThrow<int>(const std::wstring& key) const {
  std::int64_t revision = 0;
  const auto snapshot = StartRead(*impl_, key, revision);
  const int initial =
      detail::NarrowConfigInteger(Impl::ReadParameterOrThrow<long long>(*snapshot, key), key);
  return MakeValue<int>(key, 0, initial, revision);
}

Value<std::wstring> Config::GetStringValue(const std::wstring& key) const {
  return GetValue<std::wstring>(key, std::wstring());
}

}  // namespace vuri
