#pragma once

// vuri::Field: the one implementation of IField (internal to the library).
//
// Members: the format-or-type word (below 60 a bare FieldType code, else the
// address of the IFldFormat, not owned, with bit 0 set when the format is the
// library's own FldFormat, whose type is then read without a virtual call),
// the value object, and how the field holds it:
//   owns    the field allocated the storage and frees it;
//   shares  the value object is another field's (shallow copy, copy
//           assignment): the field never destroys it.
// Otherwise the storage is the caller's: the field destroys the value object
// in place and frees nothing. Destroying a value object that is already
// destroyed (its state word lost the validity mark) is skipped, so in-place
// destruction is idempotent.

#include <cstdint>

#include "base/records/field.h"
#include "base/records/fld_format.h"

namespace vuri {

class FldFormat;
namespace detail {
struct ValueStep;
}

class Field final : public IField {
 public:
  Field() = default;
  Field(FieldType type, bool not_nullable);
  Field(const IFldFormat& format, void* storage, const void* initial);
  Field(const IField& source, bool deep, void* storage, const IFldFormat* format);
  // Binds `data`, a value object built in its owner's storage, and
  // `format`, one of the library's own formats (what InitCopyOf ends with,
  // for a caller that built the copy itself).
  inline Field(FieldData* data, const FldFormat& format) noexcept;
  Field(Field&& other) noexcept;
  Field& operator=(Field&& other) noexcept;
  // Ends this value, then shares the other's value object and word.
  Field& operator=(const Field& other);
  Field(const Field&) = delete;
  ~Field() override;

  void Reset() noexcept;
  void Swap(Field& other) noexcept;
  // Refers to a value object the caller placed (the word stays).
  void AttachData(FieldData* data);
  // For a field without a value object: a copy of the value object of
  // `source`, whose value class is that of `type` (std::bad_cast otherwise),
  // built in `storage` and bound to `format`. What InitFrom(source, true,
  // storage, &format) does when the caller knows the type already.
  void InitCopyOf(const Field& source, FieldType type, void* storage, const IFldFormat& format);
  // What Init(format, storage, nullptr) does, reading the flags and type
  // of one of the library's own formats directly.
  void InitInPlace(const FldFormat& format, void* storage);
  // Ends the values of the `count` fields at `fields` as the fields'
  // destructors do, for fields whose room ends with them: the field
  // objects are left as they are. A field that holds a live value object
  // of the plain class its step names, in its owner's storage, has that
  // object ended without the virtual call.
  static void EndFields(Field* fields, size_t count, const detail::ValueStep* steps) noexcept;
  // Replaces the word only (the caller keeps the value object matching).
  void SetFormat(const IFldFormat* format) noexcept { word_ = FormatWord(format); }
  // Makes the field a bare-type field of `type` (the value object stays).
  void SetBareType(FieldType type) noexcept { word_ = static_cast<uintptr_t>(type); }
  const IFldFormat* FormatPtr() const noexcept {
    return word_ >= 60 ? reinterpret_cast<const IFldFormat*>(word_ & ~kOwnFormatBit) : nullptr;
  }
  bool Shares() const noexcept { return shares_; }
  // Type() without the value-object check: the bare code, the format's type,
  // or ftUntyped for a format without data (defined in fld_format_impl.h).
  inline FieldType TypeUnguarded() const;

  // IFieldView
  StringView Name() const override;
  bool IsNull() const override;
  bool GetBool() const override;
  signed char GetInt8() const override;
  short GetInt16() const override;
  int GetInt32() const override;
  long long GetInt64() const override;
  float GetFloat() const override;
  double GetDouble() const override;
  std::wstring GetString() const override;
  AnyValue GetAnyValue() const override;
  Decimal GetDecimal() const override;
  Date GetDate() const override;
  Time GetTime() const override;
  DateTime GetDateTime() const override;
  TimeInterval GetTimeInterval() const override;
  boost::uuids::uuid GetUuid() const override;
  Binary GetBinary() const override;
  OptArray<bool> GetBoolArray() const override;
  OptArray<short> GetInt16Array() const override;
  OptArray<int> GetInt32Array() const override;
  OptArray<long long> GetInt64Array() const override;
  OptArray<float> GetFloatArray() const override;
  OptArray<double> GetDoubleArray() const override;
  OptArray<std::wstring> GetStringArray() const override;
  OptArray<Date> GetDateArray() const override;
  OptArray<Time> GetTimeArray() const override;
  OptArray<DateTime> GetDateTimeArray() const override;
  OptArray<TimeInterval> GetTimeIntervalArray() const override;
  OptArray<boost::uuids::uuid> GetUuidArray() const override;
  OptArray<Decimal> GetDecimalArray() const override;
  std::pair<int, std::string> GetEncodedString() const override;

  // life cycle and state
  void Init(const IFldFormat& format, void* storage, const void* initial) override;
  void InitFrom(const IField& source, bool deep, void* storage, const IFldFormat* format) override;
  bool IsSet() const override { return data_ != nullptr; }
  bool OwnsData() const override { return owns_; }
  size_t DataSize() const override;
  bool Equal(const IField& other) const override;
  bool EqualOrBothNull(const IField& other) const override;
  bool EqualNamed(const IField& other) const override;
  bool LessThan(const IField& other, bool compatible) const override;
  std::unique_ptr<IField> Clone(void* storage) const override;
  IField* CloneTo(void* place, void* storage) const override;
  void CopyFrom(const IField& other) override;
  const IFldFormat& Format() const override;
  FieldType Type() const override;
  const std::wstring& FieldName() const override;
  bool IsNotNullable() const override;
  bool IsReadOnly() const override;
  bool IsChanged() const override;
  bool IsUndefined() const override;
  bool ContainsValue() const override;
  bool HasFormat() const override { return word_ >= 60; }
  void SetNull() override;
  void SetChanged(bool on) override;
  void SetDefined() override;

  // typed assignment (field_assign.cpp)
  void AssignNull(bool unused) override;
  void Assign(bool v) override;
  void Assign(signed char v) override;
  void Assign(short v) override;
  void Assign(int v) override;
  void Assign(long long v) override;
  void Assign(float v) override;
  void Assign(double v) override;
  void Assign(StringView text) override;
  void Assign(const IField& other) override;
  void Assign(const EnumInfo& v) override;
  void Assign(const TriFlags& v) override;
  void Assign(const FlagsMask& v) override;
  void Assign(const Date& v) override;
  void Assign(const Time& v) override;
  void Assign(const DateTime& v) override;
  void Assign(const TimeInterval& v) override;
  void Assign(const Decimal& v) override;
  void Assign(const boost::uuids::uuid& v) override;
  void Assign(const LinkInfo& v) override;
  void Assign(const ObjectId& v) override;
  void Assign(BlobInfo&& v) override;
  void Assign(const Binary& v) override;
  void Assign(const std::shared_ptr<Record>& v) override;
  void Assign(const Record& v) override;
  void Assign(Record&& v) override;
  void Assign(const std::shared_ptr<RecordSet>& v) override;
  void Assign(const RecordSet& v) override;
  void Assign(RecordSet&& v) override;
  void Assign(const RpcFile& v) override;
  void Assign(RpcFile&& v) override;
  FieldData* SetUndefined() override;
  void ReadFrom(std::istream& in) override;
  void ReadFrom(std::wistream& in) override;
  void Assign(const OptArray<bool>& v) override;
  void Assign(OptArray<bool>&& v) override;
  void Assign(const OptArray<boost::uuids::uuid>& v) override;
  void Assign(OptArray<boost::uuids::uuid>&& v) override;
  void Assign(const OptArray<short>& v) override;
  void Assign(const OptArray<int>& v) override;
  void Assign(const OptArray<long long>& v) override;
  void Assign(OptArray<long long>&& v) override;
  void Assign(const OptArray<float>& v) override;
  void Assign(const OptArray<double>& v) override;
  void Assign(OptArray<double>&& v) override;
  void Assign(const OptArray<std::wstring>& v) override;
  void Assign(OptArray<std::wstring>&& v) override;
  void Assign(const OptArray<Decimal>& v) override;
  void Assign(OptArray<Decimal>&& v) override;
  void Assign(const OptArray<Date>& v) override;
  void Assign(OptArray<Date>&& v) override;
  void Assign(const OptArray<Time>& v) override;
  void Assign(OptArray<Time>&& v) override;
  void Assign(const OptArray<DateTime>& v) override;
  void Assign(OptArray<DateTime>&& v) override;
  void Assign(const OptArray<TimeInterval>& v) override;
  void Assign(OptArray<TimeInterval>&& v) override;
  void Assign(const AnyValue& v) override;
  void Assign(const HashTable& v) override;
  void Assign(const std::vector<dbi::ColumnSortParameters>& v) override;
  void AssignText8(const char* text, size_t length) override;
  void AssignCp1251Text(const char* text, size_t length) override;
  void ReadBinary(std::istream& in, size_t count) override;
  void AssignBytes(const std::vector<unsigned char>& bytes) override;
  void SortArray(bool unique) override;
  int64_t WriteTo(std::ostream& out) const override;

  // typed reading (field_read.cpp)
  void ToBytes(std::vector<unsigned char>& out) const override;
  const unsigned char* BinaryData() const override;
  size_t BinarySize() const override;
  std::wstring ToString() const override;
  const FieldData* Data() const override { return data_; }
  FieldData* Data() override { return data_; }
  short ToInt16() const override;
  int ToInt32() const override;
  long long ToInt64() const override;
  double ToDouble() const override;
  OptArray<short> ToInt16Array() const override;
  OptArray<int> ToInt32Array() const override;
  OptArray<long long> ToInt64Array() const override;
  OptArray<float> ToFloatArray() const override;
  OptArray<double> ToDoubleArray() const override;

  // checks
  void AssertHasValue() const override;
  void AssertNullable() const override;
  void AssertCopiable() const override;
  void AssertType(FieldType required) const override;
  void AssertType(FieldType a, FieldType b) const override;
  const IField& At(size_t i) const override;
  IField& At(size_t i) override;
  const IField& At(const std::wstring& name) const override;
  IField& At(const std::wstring& name) override;
  const IField& At(const wchar_t* name) const override;
  IField& At(const wchar_t* name) override;
  void SetNullUnchecked() override;
  bool Less(const IField& other) const override;

  // Throws InterfaceNotInitializedException without a value object.
  void Guard() const {
    if (data_ == nullptr) ThrowNotInitialized();
  }

 private:
  // Ends the value object as the destructor does; returns the storage the
  // field owned (already freed) so that Init can tell it from a new one.
  void* EndValue() noexcept;
  [[noreturn]] static void ThrowNotInitialized();
  static constexpr uintptr_t kOwnFormatBit = 1;
  // The word of a field bound to `format` (null: no format).
  static uintptr_t FormatWord(const IFldFormat* format) noexcept;
  // The same for one of the library's own formats, without asking its class.
  static inline uintptr_t OwnFormatWord(const FldFormat& format) noexcept;
  uintptr_t word_ = 0;
  FieldData* data_ = nullptr;
  bool owns_ = false;
  bool shares_ = false;
};

}  // namespace vuri
