#pragma once

// The shared member definitions of vuri::FieldValue<T> and the hooks through
// which a value class supplies its own parts. Included only by the sources
// that instantiate FieldValue (field_values_*.cpp); each of them specialises
// the hooks it needs before its explicit instantiations.

#include <istream>
#include <ostream>
#include <typeinfo>
#include <utility>

#include "base/fields/field_value.h"
#include "base/strings/destringify.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace detail {

// The value of null, undefined and freshly read objects.
template <class T>
T DefaultFieldValue() {
  return T();
}
// The text of a readable value.
template <class T>
std::wstring FieldText(const T& value) {
  return ToWString(value);
}
// The value of `text` (not "null"); failures are DeStringifyError.
template <class T>
T ParseFieldText(const StringView& text) {
  return DeStringifyOrThrow<T>(text);
}
// The byte-stream form.
template <class T>
void WriteFieldBytes(std::ostream& out, const T& value) {
  out << value;
}
// Reads the byte-stream form into `value` (a temporary).
template <class T>
void ReadFieldBytes(std::istream& in, T& value) {
  in >> value;
}
// Reads the wide-stream form straight into the stored value.
template <class T>
void ReadFieldWide(std::wistream& in, T& value) {
  in >> value;
}
// The equality of the typed assignment, IsEqual and IsEqualValue.
template <class T>
bool FieldValueEqual(const T& a, const T& b) {
  return a == b;
}
// The order of IsLess; value classes without one throw ThrowNoComparison.
template <class T>
bool FieldValueLess(const T& a, const T& b) {
  return a < b;
}
// Slot 14; only the arrays sort.
template <class T>
void SortFieldValue(T&, bool) {}

}  // namespace detail

template <class T>
FieldValue<T>::FieldValue(bool read_only)
    : FieldData(Null | (read_only ? uint32_t{ReadOnly} : 0u)), value_(detail::DefaultFieldValue<T>()) {}

template <class T>
FieldValue<T>::FieldValue(const T& value, bool not_nullable, bool read_only)
    : FieldData((not_nullable ? uint32_t{NotNullable} : 0u) | (read_only ? uint32_t{ReadOnly} : 0u)), value_(value) {}

template <class T>
FieldValue<T>::FieldValue(bool not_nullable, bool read_only)
    : FieldData(Undefined | (not_nullable ? uint32_t{NotNullable} : 0u) | (read_only ? uint32_t{ReadOnly} : 0u)),
      value_(detail::DefaultFieldValue<T>()) {}

template <class T>
FieldValue<T>::FieldValue(const FieldValue& other) : FieldData(0), value_(other.value_) {
  SetState(other.State());
}

template <class T>
FieldValue<T>::~FieldValue() = default;

template <class T>
std::wstring FieldValue<T>::ToString() const {
  return IsReadable() ? detail::FieldText(value_) : std::wstring(L"null");
}

template <class T>
void FieldValue<T>::FromString(const StringView& text) {
  if (text == StringView(L"null", 4)) {  // no length count of the literal per call
    CheckSetNull();
    SetNull();
    return;
  }
  T parsed = detail::ParseFieldText<T>(text);
  BeginWrite();
  value_ = std::move(parsed);
}

template <class T>
int64_t FieldValue<T>::WriteTo(std::ostream& out) const {
  CheckRead();
  const std::streamoff before = out.tellp();
  detail::WriteFieldBytes(out, value_);
  const std::streamoff after = out.tellp();
  return static_cast<int64_t>(after - before);
}

template <class T>
void FieldValue<T>::ReadFrom(std::istream& in) {
  T temp = detail::DefaultFieldValue<T>();
  detail::ReadFieldBytes(in, temp);
  Set(std::move(temp));
}

template <class T>
void FieldValue<T>::ReadFrom(std::wistream& in) {
  BeginWrite();
  detail::ReadFieldWide(in, value_);
}

template <class T>
bool FieldValue<T>::IsEqual(const FieldData& other) const {
  if (!FieldData::IsEqual(other)) return false;
  const auto* o = dynamic_cast<const FieldValue<T>*>(&other);
  if (o == nullptr) return false;
  if (!IsReadable()) return true;
  return detail::FieldValueEqual(value_, o->value_);
}

template <class T>
bool FieldValue<T>::IsEqual(const FieldData& other, const IFldFormat*) const {
  return IsEqual(other);
}

template <class T>
bool FieldValue<T>::IsEqualValue(const FieldData& other) const {
  const auto* o = dynamic_cast<const FieldValue<T>*>(&other);
  if (o == nullptr) return false;
  if (!IsReadable() && !o->IsReadable()) return true;
  return detail::FieldValueEqual(value_, o->value_);
}

template <class T>
bool FieldValue<T>::IsSameValue(const FieldData& other) const {
  return IsEqualValue(other);
}

template <class T>
bool FieldValue<T>::IsLess(const FieldData& other) const {
  const auto* o = dynamic_cast<const FieldValue<T>*>(&other);
  if (o == nullptr) return false;
  return detail::FieldValueLess(value_, o->value_);
}

template <class T>
void FieldValue<T>::Assign(const FieldData& other) {
  FieldData::Assign(other);
  if (!other.IsReadable()) return;
  const auto& o = dynamic_cast<const FieldValue<T>&>(other);
  if (detail::FieldValueEqual(o.value_, value_)) return;
  value_ = o.value_;
  AddState(Changed);
}

template <class T>
void FieldValue<T>::SetNull() {
  FieldData::SetNull();
}

template <class T>
void FieldValue<T>::Sort(bool unique) {
  detail::SortFieldValue(value_, unique);
}

template <class T>
bool FieldValue<T>::ValueEquals(const T& value) const {
  return detail::FieldValueEqual(value_, value);
}

template <class T>
T& FieldValue<T>::Ref() {
  CheckRead();
  AddState(Changed);
  return value_;
}

template <class T>
void FieldValue<T>::Set(const T& value) {
  if (!IsReadable()) BeginWrite();
  if (detail::FieldValueEqual(value, value_)) return;
  value_ = value;
  AddState(Changed);
}

template <class T>
void FieldValue<T>::Set(T&& value) {
  if (!IsReadable()) BeginWrite();
  if (detail::FieldValueEqual(value, value_)) return;
  using std::swap;
  swap(value_, value);
  AddState(Changed);
}

template <class T>
FieldValue<T>& FieldValue<T>::operator=(const T& value) {
  Set(value);
  return *this;
}

template <class T>
FieldValue<T>& FieldValue<T>::operator=(T&& value) {
  Set(std::move(value));
  return *this;
}

}  // namespace vuri
