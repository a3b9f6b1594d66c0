#pragma once

// vuri::FieldValue<T>: the one implementation of vuri::FieldData, holding a
// value of T after the state word. Instances exist for the value classes
// listed in field_values.h; the value-specific parts (text, streams,
// equality, order) live in the instantiating sources (field_values_*.cpp).
//
// Typed assignment of a value v (Set, operator=, the byte-stream input and
// the value step of Assign): an unreadable object first runs BeginWrite (the
// only writability test: a read-only object holding a value accepts it);
// when v equals the stored value nothing else happens; otherwise v is
// stored and Changed set. The exchanging forms hand the old value back.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/fields/uuid_type.h"

#include "base/fields/field_data.h"
#include "base/strings/function_view.h"

namespace vuri {

class Date;
class Time;
class DateTime;
class TimeInterval;
class Decimal;
class Binary;
class AnyValue;
class TriFlags;
class FlagsMask;
class EnumInfo;
class LinkInfo;
class XmlInfo;
class ObjectId;
struct BlobInfo;
class Record;
class RecordSet;
class RpcFile;
template <class E>
class OptArray;
namespace dbi {
struct ColumnSortParameters;
}

template <class T>
class VURI_EXPORT FieldValue final : public FieldData {
 public:
  using ValueType = T;

  // Null (the value is the default of T).
  explicit FieldValue(bool read_only);
  // Readable with a copy of `value`; Changed clear.
  FieldValue(const T& value, bool not_nullable, bool read_only);
  // Undefined (the value is the default of T).
  FieldValue(bool not_nullable, bool read_only);
  // Copies the word (every bit) and the value.
  FieldValue(const FieldValue& other);
  FieldValue& operator=(const FieldValue&) = delete;
  ~FieldValue() override;

  std::wstring ToString() const override;
  void FromString(const StringView& text) override;
  int64_t WriteTo(std::ostream& out) const override;
  void ReadFrom(std::istream& in) override;
  void ReadFrom(std::wistream& in) override;
  bool IsEqual(const FieldData& other) const override;
  bool IsEqual(const FieldData& other, const IFldFormat* format) const override;
  bool IsEqualValue(const FieldData& other) const override;
  bool IsSameValue(const FieldData& other) const override;
  bool IsLess(const FieldData& other) const override;
  void Assign(const FieldData& other) override;
  void SetNull() override;
  void Sort(bool unique) override;

  // CheckRead, then a copy of the value.
  T Get() const {
    CheckRead();
    return value_;
  }
  // The stored value against `value` by the class's equality; no state test.
  bool ValueEquals(const T& value) const;
  // CheckRead, then the stored value.
  const T& Ref() const {
    CheckRead();
    return value_;
  }
  // CheckRead (no write check), sets Changed, then the stored value.
  T& Ref();
  void Set(const T& value);
  void Set(T&& value);
  // FieldValue<std::wstring> only: FromString of the text that `read`
  // writes into the string it is given. An empty value that takes writes
  // is read into in place, with no copy (and is left empty when `read`
  // throws); any other is read through `spare`.
  void FromText(const FunctionView<void(std::wstring&)>& read, std::wstring& spare);
  FieldValue& operator=(const T& value);
  FieldValue& operator=(T&& value);

 private:
  T value_;
};

// The numbers and the flag of truth take Set inline, as the cells of a
// number column do per cell: the steps of the general form
// (field_value_impl.h), the value class's equality being ==.
#define VURI_FIELD_VALUE_INLINE_SET_(T)                     \
  template <>                                               \
  inline void FieldValue<T>::Set(const T& value) {          \
    if (!IsReadable()) BeginWrite();                        \
    if (value == value_) return;                            \
    value_ = value;                                         \
    AddState(Changed);                                      \
  }                                                         \
  template <>                                               \
  inline void FieldValue<T>::Set(T&& value) {               \
    Set(static_cast<const T&>(value));                      \
  }
VURI_FIELD_VALUE_INLINE_SET_(bool)
VURI_FIELD_VALUE_INLINE_SET_(long long)
VURI_FIELD_VALUE_INLINE_SET_(double)
#undef VURI_FIELD_VALUE_INLINE_SET_

// Text is taken literally: "null" is a text like any other.
template <>
VURI_EXPORT void FieldValue<std::wstring>::FromString(const StringView& text);

// A copy of an empty text (as every new row of a record set copies) takes
// no call into the string's library.
template <>
VURI_EXPORT FieldValue<std::wstring>::FieldValue(const FieldValue& other);

// Inline too, as the cells of a text column take it per cell.
template <>
inline void FieldValue<std::wstring>::FromText(const FunctionView<void(std::wstring&)>& read, std::wstring& spare) {
  if (!value_.empty() || !IsWritable()) {
    read(spare);
    FromString(StringView(spare));
    return;
  }
  try {
    read(value_);
  } catch (...) {
    value_.clear();
    throw;
  }
  BeginWrite();
}

}  // namespace vuri
