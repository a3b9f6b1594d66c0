// Conversions of configuration texts into tables and dynamic values, for the
// configuration's typing of parameters, its typed reads and live values.

#include "base/config/value_conversion.h"
#include "base/values/hash_table.h"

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

}  // namespace vuri
