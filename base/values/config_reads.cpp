// Conversions of configuration texts into the dynamic values, for the
// configuration's typed reads and live values.

#include "base/config/value_conversion.h"
#include "base/values/hash_table.h"
#include "base/values/opt_array.h"

namespace vuri {

namespace {

// The value of `text`; `ok` is false when the reader reported a problem.
AnyValue ReadValue(const std::wstring& text, bool& ok) {
  AnyValue value;
  ok = true;
  value.FromString(text, [&ok](const std::wstring&) { ok = false; });
  return value;
}

}  // namespace

template <>
HashTable Convert<HashTable>(const std::wstring& text, bool& ok) {
  const AnyValue value = ReadValue(text, ok);
  ok = ok && value.Type() == AnyValue::ValueType::Object;
  return ok ? value.AsObject() : HashTable();
}

template <>
AnyValue Convert<AnyValue>(const std::wstring& text, bool& ok) {
  return ReadValue(text, ok);
}

template <>
OptArray<std::wstring> Convert<OptArray<std::wstring>>(const std::wstring& text, bool& ok) {
  return OptArray<std::wstring>(Convert<ConfigTextArray>(text, ok));
}

template <>
OptArray<long long> Convert<OptArray<long long>>(const std::wstring& text, bool& ok) {
  return OptArray<long long>(Convert<ConfigIntegerArray>(text, ok));
}

template <>
HashTable ConvertParameter<HashTable>(const Config::Impl::Parameters::Data& record, bool& ok) {
  return Convert<HashTable>(record.text, ok);
}

template <>
AnyValue ConvertParameter<AnyValue>(const Config::Impl::Parameters::Data& record, bool& ok) {
  return Convert<AnyValue>(record.text, ok);
}

template <>
OptArray<std::wstring> ConvertParameter<OptArray<std::wstring>>(const Config::Impl::Parameters::Data& record,
                                                                bool& ok) {
  return OptArray<std::wstring>(ConvertParameter<ConfigTextArray>(record, ok));
}

template <>
OptArray<long long> ConvertParameter<OptArray<long long>>(const Config::Impl::Parameters::Data& record,
                                                          bool& ok) {
  return OptArray<long long>(ConvertParameter<ConfigIntegerArray>(record, ok));
}

}  // namespace vuri
