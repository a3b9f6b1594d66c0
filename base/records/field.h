#pragma once

// vuri::IFieldView and vuri::IField: the read-only and the full interface of
// one field of a record. A field names its type (a bare FieldType code or a
// field format, fld_format.h) and points at the value object (FieldData)
// that holds its value. The one implementation is internal; fields are made
// with CreateField and, when built in caller memory, ended with DeleteField.
//
// Every operation first checks that the field has a value object and
// otherwise throws InterfaceNotInitializedException "Интерфейс поля
// используется до инициализации!", except where a comment says otherwise.
//
// Beside the virtual operations, IField has a non-virtual typed layer (As,
// Ref, To, From, Optional; typed_access.h) that picks the FieldType code
// for a value type, checks it, and reaches the typed value object.
//
// Threads: a field, and a value object shared between fields, is used by one
// thread at a time.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fields/value_types.h"

#include "base/export.h"
#include "base/fields/field_type.h"
#include "base/fields/field_values.h"
#include "base/strings/enumerator.h"
#include "base/strings/string_view.h"

namespace vuri {

class IFldFormat;
class HashTable;

// The name of a field that has no format.
VURI_EXPORT const std::wstring& UnnamedFieldName();

// True when the two codes are equal or lie in one storage class: {3..6},
// {7, 8}, {36, 38, 39}, {46, 47}.
VURI_EXPORT bool SameStorageClass(FieldType a, FieldType b) noexcept;

// The read-only view of one field: its name, whether it holds a value, and
// its value read as each of the common types (with the conversions of the
// typed layer).
class VURI_EXPORT IFieldView {
 public:
  virtual ~IFieldView();
  virtual StringView Name() const = 0;
  // True when the field has a value object that holds no value (null,
  // undefined or destroyed); false for a field without one, unchecked.
  virtual bool IsNull() const = 0;
  virtual bool GetBool() const = 0;
  virtual signed char GetInt8() const = 0;
  virtual short GetInt16() const = 0;
  virtual int GetInt32() const = 0;
  virtual long long GetInt64() const = 0;
  virtual float GetFloat() const = 0;
  virtual double GetDouble() const = 0;
  virtual std::wstring GetString() const = 0;
  virtual AnyValue GetAnyValue() const = 0;
  virtual Decimal GetDecimal() const = 0;
  virtual Date GetDate() const = 0;
  virtual Time GetTime() const = 0;
  virtual DateTime GetDateTime() const = 0;
  virtual TimeInterval GetTimeInterval() const = 0;
  virtual boost::uuids::uuid GetUuid() const = 0;
  virtual Binary GetBinary() const = 0;
  virtual OptArray<bool> GetBoolArray() const = 0;
  virtual OptArray<short> GetInt16Array() const = 0;
  virtual OptArray<int> GetInt32Array() const = 0;
  virtual OptArray<long long> GetInt64Array() const = 0;
  virtual OptArray<float> GetFloatArray() const = 0;
  virtual OptArray<double> GetDoubleArray() const = 0;
  virtual OptArray<std::wstring> GetStringArray() const = 0;
  virtual OptArray<Date> GetDateArray() const = 0;
  virtual OptArray<Time> GetTimeArray() const = 0;
  virtual OptArray<DateTime> GetDateTimeArray() const = 0;
  virtual OptArray<TimeInterval> GetTimeIntervalArray() const = 0;
  virtual OptArray<boost::uuids::uuid> GetUuidArray() const = 0;
  virtual OptArray<Decimal> GetDecimalArray() const = 0;
  // The text as UTF-8 bytes, with the encoding's identifier (3).
  virtual std::pair<int, std::string> GetEncodedString() const = 0;

  // The getter of T above (GetInt64 for long long, GetStringArray for
  // OptArray<std::wstring> and so on).
  template <class T>
  T GetValue() const;
};

#define VURI_FIELD_VIEW_GETTER_(T, getter) \
  template <>                               \
  inline T IFieldView::GetValue<T>() const { \
    return getter();                         \
  }
VURI_FIELD_VIEW_GETTER_(bool, GetBool)
VURI_FIELD_VIEW_GETTER_(signed char, GetInt8)
VURI_FIELD_VIEW_GETTER_(short, GetInt16)
VURI_FIELD_VIEW_GETTER_(int, GetInt32)
VURI_FIELD_VIEW_GETTER_(long long, GetInt64)
VURI_FIELD_VIEW_GETTER_(float, GetFloat)
VURI_FIELD_VIEW_GETTER_(double, GetDouble)
VURI_FIELD_VIEW_GETTER_(std::wstring, GetString)
VURI_FIELD_VIEW_GETTER_(AnyValue, GetAnyValue)
VURI_FIELD_VIEW_GETTER_(Decimal, GetDecimal)
VURI_FIELD_VIEW_GETTER_(Date, GetDate)
VURI_FIELD_VIEW_GETTER_(Time, GetTime)
VURI_FIELD_VIEW_GETTER_(DateTime, GetDateTime)
VURI_FIELD_VIEW_GETTER_(TimeInterval, GetTimeInterval)
VURI_FIELD_VIEW_GETTER_(boost::uuids::uuid, GetUuid)
VURI_FIELD_VIEW_GETTER_(Binary, GetBinary)
VURI_FIELD_VIEW_GETTER_(OptArray<bool>, GetBoolArray)
VURI_FIELD_VIEW_GETTER_(OptArray<short>, GetInt16Array)
VURI_FIELD_VIEW_GETTER_(OptArray<int>, GetInt32Array)
VURI_FIELD_VIEW_GETTER_(OptArray<long long>, GetInt64Array)
VURI_FIELD_VIEW_GETTER_(OptArray<float>, GetFloatArray)
VURI_FIELD_VIEW_GETTER_(OptArray<double>, GetDoubleArray)
VURI_FIELD_VIEW_GETTER_(OptArray<std::wstring>, GetStringArray)
VURI_FIELD_VIEW_GETTER_(OptArray<Date>, GetDateArray)
VURI_FIELD_VIEW_GETTER_(OptArray<Time>, GetTimeArray)
VURI_FIELD_VIEW_GETTER_(OptArray<DateTime>, GetDateTimeArray)
VURI_FIELD_VIEW_GETTER_(OptArray<TimeInterval>, GetTimeIntervalArray)
VURI_FIELD_VIEW_GETTER_(OptArray<boost::uuids::uuid>, GetUuidArray)
VURI_FIELD_VIEW_GETTER_(OptArray<Decimal>, GetDecimalArray)
#undef VURI_FIELD_VIEW_GETTER_

class VURI_EXPORT IField : public IFieldView {
 public:
  template <class T>
  struct FldGetter;

  // --- life cycle and state -------------------------------------------
  // Binds the field to `format`: the value is built in `storage` (null: in
  // storage the field allocates), from `initial` when given (a value of the
  // type's value class), else NULL, empty or undefined after the format's
  // flags. The field's previous value is ended first.
  virtual void Init(const IFldFormat& format, void* storage, const void* initial) = 0;
  // deep: a copy of the source's value object in `storage` (null: own
  // storage), bound to `format` (null: the source's format or code).
  // shallow: shares the source's value object and binding; the owner of
  // that object keeps it alive, and this field never destroys it.
  virtual void InitFrom(const IField& source, bool deep, void* storage, const IFldFormat* format) = 0;
  virtual bool IsSet() const = 0;       // a value object is present (unchecked)
  virtual bool OwnsData() const = 0;    // the field allocated its storage (unchecked)
  virtual size_t DataSize() const = 0;  // FieldValueSize of the type
  virtual bool Equal(const IField& other) const = 0;
  virtual bool EqualOrBothNull(const IField& other) const = 0;
  virtual bool EqualNamed(const IField& other) const = 0;
  virtual bool LessThan(const IField& other, bool compatible) const = 0;
  virtual std::unique_ptr<IField> Clone(void* storage) const = 0;
  virtual IField* CloneTo(void* place, void* storage) const = 0;
  virtual void CopyFrom(const IField& other) = 0;
  virtual const IFldFormat& Format() const = 0;
  virtual FieldType Type() const = 0;
  virtual const std::wstring& FieldName() const = 0;
  virtual bool IsNotNullable() const = 0;  // unchecked: false without a value
  virtual bool IsReadOnly() const = 0;     // unchecked: false without a value
  virtual bool IsChanged() const = 0;      // unchecked: false without a value
  virtual bool IsUndefined() const = 0;    // unchecked: true without a value
  virtual bool ContainsValue() const = 0;  // unchecked: false without a value
  virtual bool HasFormat() const = 0;      // unchecked
  virtual void SetNull() = 0;
  virtual void SetChanged(bool on) = 0;
  virtual void SetDefined() = 0;

  // --- typed assignment --------------------------------------------------
  virtual void AssignNull(bool unused) = 0;
  virtual void Assign(bool v) = 0;
  virtual void Assign(signed char v) = 0;
  virtual void Assign(short v) = 0;
  virtual void Assign(int v) = 0;
  virtual void Assign(long long v) = 0;
  virtual void Assign(float v) = 0;
  virtual void Assign(double v) = 0;
  virtual void Assign(StringView text) = 0;
  virtual void Assign(const IField& other) = 0;
  virtual void Assign(const EnumInfo& v) = 0;
  virtual void Assign(const TriFlags& v) = 0;
  virtual void Assign(const FlagsMask& v) = 0;
  virtual void Assign(const Date& v) = 0;
  virtual void Assign(const Time& v) = 0;
  virtual void Assign(const DateTime& v) = 0;
  virtual void Assign(const TimeInterval& v) = 0;
  virtual void Assign(const Decimal& v) = 0;
  virtual void Assign(const boost::uuids::uuid& v) = 0;
  virtual void Assign(const LinkInfo& v) = 0;
  virtual void Assign(const ObjectId& v) = 0;
  virtual void Assign(BlobInfo&& v) = 0;
  virtual void Assign(const Binary& v) = 0;
  // Nested records and record sets: a pointer is shared with the caller (an
  // empty one assigns NULL as AssignNull does); a record or record set
  // passed by reference is copied into a new object of the field's own,
  // unless the field already holds that very object.
  virtual void Assign(const std::shared_ptr<Record>& v) = 0;
  virtual void Assign(const Record& v) = 0;
  virtual void Assign(Record&& v) = 0;
  virtual void Assign(const std::shared_ptr<RecordSet>& v) = 0;
  virtual void Assign(const RecordSet& v) = 0;
  virtual void Assign(RecordSet&& v) = 0;
  // A file field (51) stores the file; any other field reads its value from
  // the file's content stream, from the stream's present position.
  virtual void Assign(const RpcFile& v) = 0;
  virtual void Assign(RpcFile&& v) = 0;
  // Sets the undefined mark alone and returns the value object.
  virtual FieldData* SetUndefined() = 0;
  virtual void ReadFrom(std::istream& in) = 0;
  virtual void ReadFrom(std::wistream& in) = 0;
  virtual void Assign(const OptArray<bool>& v) = 0;
  virtual void Assign(OptArray<bool>&& v) = 0;
  virtual void Assign(const OptArray<boost::uuids::uuid>& v) = 0;
  virtual void Assign(OptArray<boost::uuids::uuid>&& v) = 0;
  virtual void Assign(const OptArray<short>& v) = 0;
  virtual void Assign(const OptArray<int>& v) = 0;
  virtual void Assign(const OptArray<long long>& v) = 0;
  virtual void Assign(OptArray<long long>&& v) = 0;
  virtual void Assign(const OptArray<float>& v) = 0;
  virtual void Assign(const OptArray<double>& v) = 0;
  virtual void Assign(OptArray<double>&& v) = 0;
  virtual void Assign(const OptArray<std::wstring>& v) = 0;
  virtual void Assign(OptArray<std::wstring>&& v) = 0;
  virtual void Assign(const OptArray<Decimal>& v) = 0;
  virtual void Assign(OptArray<Decimal>&& v) = 0;
  virtual void Assign(const OptArray<Date>& v) = 0;
  virtual void Assign(OptArray<Date>&& v) = 0;
  virtual void Assign(const OptArray<Time>& v) = 0;
  virtual void Assign(OptArray<Time>&& v) = 0;
  virtual void Assign(const OptArray<DateTime>& v) = 0;
  virtual void Assign(OptArray<DateTime>&& v) = 0;
  virtual void Assign(const OptArray<TimeInterval>& v) = 0;
  virtual void Assign(OptArray<TimeInterval>&& v) = 0;
  virtual void Assign(const AnyValue& v) = 0;
  virtual void Assign(const HashTable& v) = 0;
  virtual void Assign(const std::vector<dbi::ColumnSortParameters>& v) = 0;
  virtual void AssignText8(const char* text, size_t length) = 0;
  // Length (size_t)-1: up to the terminating zero byte, for every type.
  virtual void AssignCp1251Text(const char* text, size_t length) = 0;
  virtual void ReadBinary(std::istream& in, size_t count) = 0;
  virtual void AssignBytes(const std::vector<unsigned char>& bytes) = 0;
  virtual void SortArray(bool unique) = 0;
  virtual int64_t WriteTo(std::ostream& out) const = 0;

  // --- typed reading -----------------------------------------------------
  virtual void ToBytes(std::vector<unsigned char>& out) const = 0;
  virtual const unsigned char* BinaryData() const = 0;
  virtual size_t BinarySize() const = 0;
  virtual std::wstring ToString() const = 0;
  virtual const FieldData* Data() const = 0;  // unchecked; null without a value object
  virtual FieldData* Data() = 0;              // unchecked
  virtual short ToInt16() const = 0;
  virtual int ToInt32() const = 0;
  virtual long long ToInt64() const = 0;
  virtual double ToDouble() const = 0;
  virtual OptArray<short> ToInt16Array() const = 0;
  virtual OptArray<int> ToInt32Array() const = 0;
  virtual OptArray<long long> ToInt64Array() const = 0;
  virtual OptArray<float> ToFloatArray() const = 0;
  virtual OptArray<double> ToDoubleArray() const = 0;

  // --- checks --------------------------------------------------------------
  virtual void AssertHasValue() const = 0;
  virtual void AssertNullable() const = 0;
  virtual void AssertCopiable() const = 0;  // unguarded
  virtual void AssertType(FieldType required) const = 0;
  virtual void AssertType(FieldType a, FieldType b) const = 0;
  // The field of the record that this record field holds (Ref<Record>, so
  // the mutable forms set the changed mark), by index or by name.
  virtual const IField& At(size_t i) const = 0;
  virtual IField& At(size_t i) = 0;
  virtual const IField& At(const std::wstring& name) const = 0;
  virtual IField& At(const std::wstring& name) = 0;
  virtual const IField& At(const wchar_t* name) const = 0;
  virtual IField& At(const wchar_t* name) = 0;
  // Null, changed, not undefined; no nullable or read-only check.
  virtual void SetNullUnchecked() = 0;
  // Values before null and undefined fields; incomparable types throw
  // "Different types cannot be compared using operator<".
  virtual bool Less(const IField& other) const = 0;

  // --- the typed layer (typed_access.h) -----------------------------------
  template <class T>
  FieldValue<T>& As();
  template <class T>
  const FieldValue<T>& As() const;
  template <class T>
  T& Ref();
  template <class T>
  const T& Ref() const;
  template <class T>
  T To() const;
  template <class T>
  boost::optional<T> Optional() const;
  template <class T>
  void From(const FieldValue<T>& source);
  template <class T>
  void From(const T& value);
  void From(const std::wstring& text) { Assign(StringView(text)); }
  void From(const wchar_t* text) { Assign(text ? StringView(text) : StringView()); }
  void From(char c) { Assign(static_cast<signed char>(c)); }
  void From(unsigned long v) { Assign(static_cast<long long>(v)); }
  boost::optional<long long> ParentId() const;
  // Appends the elements of another array field (typed_access.h).
  void Append(const IField& other);
  // Appends what `items` delivers to the field's array (an empty optional
  // as a null element); a null field gets the collected array assigned.
  // `expected` only sizes the reservation (typed_access.h).
  template <class T>
  void AppendByEnumerator(IEnumerator<T>& items, std::optional<unsigned long> expected = std::nullopt);

  // The node kind of a hierarchy's node field (HierarchyInfo): true is a
  // branch, false a hidden branch, no value a leaf. A field holding a value
  // of a type other than 1 throws FieldTypeMismatchException.
  bool IsBranch() const;
  bool IsHiddenBranch() const;
  bool IsLeaf() const;

  bool IsNotNull() const { return !IsNull(); }
  bool IsNotSet() const { return !IsSet(); }
  bool Copiable() const { return !OwnsData(); }
  bool IsNotContainValue() const { return !ContainsValue(); }
  bool IsSetValue() const { return !IsUndefined(); }

  IField& operator=(const IField& other) {
    Assign(other);
    return *this;
  }
  bool operator==(const IField& other) const { return Equal(other); }
  bool operator!=(const IField& other) const { return !Equal(other); }
  bool operator<(const IField& other) const { return Less(other); }
  // Fields of a nested record (At); an int index is widened with its sign.
  const IField& operator[](unsigned long i) const { return At(static_cast<size_t>(i)); }
  IField& operator[](unsigned long i) { return At(static_cast<size_t>(i)); }
  const IField& operator[](int i) const { return At(static_cast<size_t>(static_cast<unsigned long>(i))); }
  IField& operator[](int i) { return At(static_cast<size_t>(static_cast<unsigned long>(i))); }
  const IField& operator[](const std::wstring& name) const { return At(name); }
  IField& operator[](const std::wstring& name) { return At(name); }
  const IField& operator[](const wchar_t* name) const { return At(name); }
  IField& operator[](const wchar_t* name) { return At(name); }

 protected:
  IField() = default;
  IField(const IField&) = default;
};

// A new field without a value object.
VURI_EXPORT std::unique_ptr<IField> CreateField();
// A new field of a bare code with its own storage: NULL, or the type's empty
// value when `not_nullable`.
VURI_EXPORT std::unique_ptr<IField> CreateField(FieldType type, bool not_nullable = false);
VURI_EXPORT std::unique_ptr<IField> CreateField(const IFldFormat& format, void* storage, const void* initial);
VURI_EXPORT std::unique_ptr<IField> CreateField(const IField& source, bool deep, void* storage,
                                                const IFldFormat* format);
// The placement forms build the field at `place` (at least FieldObjectSize()
// bytes, aligned for a pointer); DeleteField ends it and frees nothing.
VURI_EXPORT size_t FieldObjectSize() noexcept;
VURI_EXPORT IField* CreateField(void* place);
VURI_EXPORT IField* CreateField(void* place, const IFldFormat& format, void* storage, const void* initial);
VURI_EXPORT IField* CreateField(void* place, const IField& source, bool deep, void* storage,
                                const IFldFormat* format);
VURI_EXPORT void DeleteField(IField& field);

// The field's text (IField::ToString).
VURI_EXPORT std::wstring ToString(const IField& field);

}  // namespace vuri

#include "base/records/typed_access.h"
