#pragma once

// vuri::FldFormat: the one implementation of IFldFormat (internal). Record
// formats keep these by value, one per field.
//
// Members: the owner (the record format that holds it, for renames), the
// data object, the own buffer that holds the data object when no place was
// given (heap bytes, so moving the format keeps the data's address), whether
// the data object is borrowed from another format, and the default-value
// field bound to this format.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <typeinfo>

#include "base/fields/fld_fmt_data.h"
#include "base/records/field_impl.h"
#include "base/records/fld_format.h"

namespace vuri {

// The record format side a field format calls when it is renamed, and when
// its data (and so possibly its type) is let go: reset, copied over,
// cleared or ended.
class FldFormatOwner {
 public:
  virtual void RenameOwnedField(const std::wstring& old_name, StringView new_name) = 0;
  virtual void OwnedFieldDataChanged() noexcept = 0;

 protected:
  ~FldFormatOwner() = default;
};

class FldFormat final : public IFldFormat {
 public:
  FldFormat() = default;
  explicit FldFormat(FldFormatOwner* owner) : owner_(owner) {}
  FldFormat(FldFormatOwner* owner, StringView name, FieldType type, int flags, void* data_place, void* value_place);
  FldFormat(FldFormatOwner* owner, const IFldFormat& source, bool copy_data, void* data_place, bool copy_value,
            void* value_place);
  FldFormat(FldFormat&& other) noexcept;
  FldFormat& operator=(FldFormat&& other) noexcept;
  FldFormat(const FldFormat&) = delete;
  FldFormat& operator=(const FldFormat&) = delete;
  ~FldFormat() override;

  // The money reset (types 9, 41).
  void Reset(StringView name, FieldType type, const PrecisionSetter& precision, int flags, void* data_place,
             void* value_place);
  void Swap(FldFormat& other) noexcept;
  const FldFmtData* DataObject() const noexcept { return data_; }
  FldFmtData* DataObject() noexcept { return data_; }
  const Field& DefaultField() const noexcept { return default_; }
  // Writes the name into the data object directly (the owner's rename).
  void WriteName(StringView name);

  void Reset(StringView name, FieldType type, int flags, void* data_place, void* value_place) override;
  void Reset(StringView name, FieldType type, StringView linked_table, int flags, void* data_place,
             void* value_place) override;
  void Reset(StringView name, FieldType type, FieldDictionary&& dictionary, int flags, void* data_place,
             void* value_place) override;
  void Reset(StringView name, FieldType type, std::shared_ptr<const RecordFormat> nested, int flags,
             void* data_place, void* value_place) override;
  void Reset(StringView name, FieldType type, std::shared_ptr<RecordFormat>&& nested, int flags, void* data_place,
             void* value_place) override;
  void CopyFrom(const IFldFormat& source, bool copy_data, void* data_place, bool copy_value,
                void* value_place) override;
  void Clear() override;
  void ShareData(const IFldFormat& source) override;
  std::unique_ptr<IFldFormat> Clone(void* data_place, void* value_place) const override;
  bool IsInitialized() const override { return data_ != nullptr; }
  void CheckInitialized() const override;
  bool HasOwnData() const override { return buffer_size_ != 0; }
  void CheckNoOwnData() const override;
  const std::wstring& Name() const override;
  void SetName(StringView name) override;
  FieldType Type() const override;
  void SetByDefault(const IField& value, bool copy_value, void* value_place) override;
  void InitByDefault(IField& target) const override;
  bool HasDefaultValue() const override;
  std::unique_ptr<IField> CreateDefaultField(void* value_place) const override;
  void SetValueOnly(bool on) override { SetBit(foVALUE_ONLY, on); }
  void SetReadOnly(bool on) override { SetBit(foREAD_ONLY, on); }
  void SetOption400(bool on) override { SetBit(foOPTION_400, on); }
  void SetOption2(bool on) override { SetBit(foOPTION_2, on); }
  void SetPrimaryKey(bool on) override { SetBit(foPRIMARY_KEY, on); }
  void SetNotBrief(bool on) override { SetBit(foBRIEF, !on); }
  void SetUndefinedByDefault(bool on) override { SetBit(foUNDEFINED_BY_DEFAULT, on); }
  bool IsValueOnly() const override { return Bit(foVALUE_ONLY); }
  bool IsReadOnly() const override { return Bit(foREAD_ONLY); }
  bool HasOption400() const override { return Bit(foOPTION_400); }
  bool HasOption2() const override { return Bit(foOPTION_2); }
  bool IsPrimaryKey() const override { return Bit(foPRIMARY_KEY); }
  bool IsNotBrief() const override { return !Bit(foBRIEF); }
  bool IsUndefinedByDefault() const override { return Bit(foUNDEFINED_BY_DEFAULT); }
  const uint64_t& Flags() const override;
  uint64_t& Flags() override;
  void SetFlags(uint64_t flags) override;
  void SetFlag(unsigned bit, bool on) override;
  bool TestFlag(unsigned bit) const override;
  bool Equal(const IFldFormat& other) const override;
  const std::wstring& LinkedTable() const override;
  void SetLinkedTable(StringView table) override;
  std::shared_ptr<const RecordFormat> NestedRecFormat() const override;
  std::shared_ptr<RecordFormat> OwnNestedRecFormat() const override;
  const FieldDictionary& Dictionary() const override;
  void SetDictionary(FieldDictionary&& dictionary) override;
  size_t DictionarySize() const override { return Dictionary().Size(); }
  bool IsDictionaryEmpty() const override { return Dictionary().Size() == 0; }
  void AddToDictionary(int index, const std::wstring& name) override;
  const std::wstring& NameByIndex(int index) const override;
  int IndexByName(const std::wstring& name) const override;
  bool HasIndex(int index) const override;
  bool HasName(const std::wstring& name) const override;
  void SetPrecision(int precision) override;
  int Precision() const override;
  bool IsNullable() const override { return !IsValueOnly(); }
  bool IsSimpleType() const override;
  bool CanHold(signed char v) const override { return CanHoldInteger(v, 0); }
  bool CanHold(short v) const override { return CanHoldInteger(v, 1); }
  bool CanHold(int v) const override { return CanHoldInteger(v, 2); }
  bool CanHold(long long v) const override { return CanHoldInteger(v, 3); }
  bool CanHold(float v) const override { return CanHoldFloating(v, false); }
  bool CanHold(double v) const override { return CanHoldFloating(v, true); }
  bool CanHold(const std::wstring& text) const override { return CanHold(text.c_str()); }
  bool CanHold(const wchar_t* text) const override;
  bool IsEnum() const override { return Type() == ftEnum; }
  bool IsFlags() const override { return Type() == ftFlags; }
  bool IsFlagsMask() const override { return Type() == ftFlagsMask; }
  bool HasDate() const override { return IsOneOf({ftDate, ftDateTime}); }
  bool HasTime() const override { return IsOneOf({ftTime, ftDateTime, ftTimeInterval}); }
  bool IsDateOrTime() const override { return IsOneOf({ftDate, ftTime, ftDateTime}); }
  bool IsTimeOrInterval() const override { return IsOneOf({ftTime, ftTimeInterval}); }
  bool IsMoney() const override { return Type() == ftMoney; }
  bool IsUuid() const override { return Type() == ftUuid; }
  bool IsLink() const override { return Type() == ftLinkNTo1; }
  bool IsBinary() const override { return Type() == ftBinary; }
  bool IsFile() const override { return Type() == ftBlob; }
  bool IsIdentifier() const override { return Type() == ftObjectId; }
  bool IsRecord() const override { return Type() == ftRecord; }
  bool IsRecordSet() const override { return Type() == ftRecordSet; }
  bool IsBlob() const override { return Type() == ftBinary; }
  bool IsBoolArray() const override { return Type() == ftBoolArray; }
  bool IsUuidArray() const override { return Type() == ftUuidArray; }
  bool IsInt16Array() const override { return Type() == ftInt16Array; }
  bool IsInt32Array() const override { return Type() == ftInt32Array; }
  bool IsInt64Array() const override { return Type() == ftInt64Array; }
  bool IsFloatArray() const override { return Type() == ftFloatArray; }
  bool IsDoubleArray() const override { return Type() == ftDoubleArray; }
  bool IsTextArray() const override { return Type() == ftStringArray; }
  bool IsMoneyArray() const override { return Type() == ftMoneyArray; }
  bool IsDateArray() const override { return Type() == ftDateArray; }
  bool IsTimeArray() const override { return Type() == ftTimeArray; }
  bool IsDateTimeArray() const override { return Type() == ftDateTimeArray; }
  bool IsTimeIntervalArray() const override { return Type() == ftTimeIntervalArray; }
  bool IsCompatibleType(FieldType other) const override;
  IFldFormat* CloneTo(void* place, void* data_place, void* value_place) const override;

 private:
  template <class Build>
  void ResetWith(FieldType type, void* data_place, void* value_place, Build&& build);
  void ReleaseData() noexcept;
  void* OwnBuffer(size_t size);
  bool Bit(uint32_t bit) const;
  void SetBit(uint32_t bit, bool on);
  void RebuildDefault();
  // The type (CheckInitialized first) is one of `codes`.
  bool IsOneOf(std::initializer_list<FieldType> codes) const;
  bool CanHoldInteger(long long v, int width) const;
  bool CanHoldFloating(double v, bool is_double) const;
  template <class D>
  D& DataAs(FieldType a, FieldType b, bool traced = false) const;

  FldFormatOwner* owner_ = nullptr;
  FldFmtData* data_ = nullptr;
  std::unique_ptr<std::max_align_t[]> buffer_;
  size_t buffer_size_ = 0;
  size_t buffer_capacity_ = 0;
  bool borrowed_ = false;
  Field default_;
};

inline uintptr_t Field::OwnFormatWord(const FldFormat& format) noexcept {
  return reinterpret_cast<uintptr_t>(static_cast<const IFldFormat*>(&format)) | kOwnFormatBit;
}

inline Field::Field(FieldData* data, const FldFormat& format) noexcept
    : word_(OwnFormatWord(format)), data_(data) {}

// The library's own formats are read directly; any other IFldFormat through
// its virtual operations.
inline FieldType Field::TypeUnguarded() const {
  if (word_ < 60) return static_cast<FieldType>(word_);
  if ((word_ & kOwnFormatBit) != 0) {
    const FldFmtData* data = reinterpret_cast<const FldFormat*>(word_ & ~kOwnFormatBit)->DataObject();
    return data != nullptr ? data->Type() : ftUntyped;
  }
  const IFldFormat* format = FormatPtr();
  return format->IsInitialized() ? format->Type() : ftUntyped;
}

}  // namespace vuri
