#pragma once

// vuri::IFldFormat: the description of one field of a record: its name, its
// FieldType, a set of option flags (foVALUE_ONLY and the others), the data
// that some types need (money precision, flags/enumeration dictionary,
// linked table, nested record format; fld_fmt_kinds.h) and a default value.
//
// A format is initialised after a successful Reset or CopyFrom; almost every
// operation of one that is not throws InterfaceNotInitializedException
// "Интерфейс поля используется до инициализации!". Formats are made with
// CreateFieldFormat; a record format holds its own by value and places their
// data and default values in areas of its own (record_format.h).
//
// Ownership: a format destroys the data object it built (in its own buffer
// or in the caller's data place, which it never frees). A data object or a
// default value taken from another format by ShareData or a shallow CopyFrom
// stays the other format's: the borrowing format never destroys it, and the
// other format must outlive it.

#include <cstdint>
#include <memory>
#include <string>

#include "base/export.h"
#include "base/records/field.h"
#include "base/records/fld_fmt_kinds.h"

namespace vuri {

class RecordFormat;

// A money precision for the field formats that take one (types 9, 41).
struct PrecisionSetter {
  int precision;
};

class VURI_EXPORT IFldFormat {
 public:
  virtual ~IFldFormat();

  // Reset makes the format anew; `data_place` and `value_place` (may be
  // null) are where its data object and its default value are built.
  virtual void Reset(StringView name, FieldType type, int flags, void* data_place, void* value_place) = 0;
  virtual void Reset(StringView name, FieldType type, StringView linked_table, int flags, void* data_place,
                     void* value_place) = 0;
  virtual void Reset(StringView name, FieldType type, FieldDictionary&& dictionary, int flags, void* data_place,
                     void* value_place) = 0;
  virtual void Reset(StringView name, FieldType type, std::shared_ptr<const RecordFormat> nested, int flags,
                     void* data_place, void* value_place) = 0;
  virtual void Reset(StringView name, FieldType type, std::shared_ptr<RecordFormat>&& nested, int flags,
                     void* data_place, void* value_place) = 0;
  // copy_data false: uses the source's data object itself (refused while
  // the own buffer is in use); copy_value false: the default value refers
  // to the source's.
  virtual void CopyFrom(const IFldFormat& source, bool copy_data, void* data_place, bool copy_value,
                        void* value_place) = 0;
  virtual void Clear() = 0;
  virtual void ShareData(const IFldFormat& source) = 0;
  virtual std::unique_ptr<IFldFormat> Clone(void* data_place, void* value_place) const = 0;
  virtual bool IsInitialized() const = 0;
  virtual void CheckInitialized() const = 0;
  virtual bool HasOwnData() const = 0;
  virtual void CheckNoOwnData() const = 0;
  virtual const std::wstring& Name() const = 0;
  virtual void SetName(StringView name) = 0;
  virtual FieldType Type() const = 0;
  virtual void SetByDefault(const IField& value, bool copy_value, void* value_place) = 0;
  virtual void InitByDefault(IField& target) const = 0;
  virtual bool HasDefaultValue() const = 0;
  virtual std::unique_ptr<IField> CreateDefaultField(void* value_place) const = 0;
  virtual void SetValueOnly(bool on) = 0;
  virtual void SetReadOnly(bool on) = 0;
  virtual void SetOption400(bool on) = 0;
  virtual void SetOption2(bool on) = 0;
  virtual void SetPrimaryKey(bool on) = 0;
  virtual void SetNotBrief(bool on) = 0;
  virtual void SetUndefinedByDefault(bool on) = 0;
  virtual bool IsValueOnly() const = 0;
  virtual bool IsReadOnly() const = 0;
  virtual bool HasOption400() const = 0;
  virtual bool HasOption2() const = 0;
  virtual bool IsPrimaryKey() const = 0;
  virtual bool IsNotBrief() const = 0;
  virtual bool IsUndefinedByDefault() const = 0;
  virtual const uint64_t& Flags() const = 0;
  // The flag set itself: a change made through it leaves the default value
  // as it is (SetFlags rebuilds it).
  virtual uint64_t& Flags() = 0;
  virtual void SetFlags(uint64_t flags) = 0;
  virtual void SetFlag(unsigned bit, bool on) = 0;
  virtual bool TestFlag(unsigned bit) const = 0;
  virtual bool Equal(const IFldFormat& other) const = 0;
  virtual const std::wstring& LinkedTable() const = 0;
  virtual void SetLinkedTable(StringView table) = 0;
  virtual std::shared_ptr<const RecordFormat> NestedRecFormat() const = 0;
  virtual std::shared_ptr<RecordFormat> OwnNestedRecFormat() const = 0;
  virtual const FieldDictionary& Dictionary() const = 0;
  virtual void SetDictionary(FieldDictionary&& dictionary) = 0;
  virtual size_t DictionarySize() const = 0;
  virtual bool IsDictionaryEmpty() const = 0;
  virtual void AddToDictionary(int index, const std::wstring& name) = 0;
  virtual const std::wstring& NameByIndex(int index) const = 0;
  virtual int IndexByName(const std::wstring& name) const = 0;
  virtual bool HasIndex(int index) const = 0;
  virtual bool HasName(const std::wstring& name) const = 0;
  virtual void SetPrecision(int precision) = 0;
  virtual int Precision() const = 0;
  virtual bool IsNullable() const = 0;
  virtual bool IsSimpleType() const = 0;
  virtual bool CanHold(signed char v) const = 0;
  virtual bool CanHold(short v) const = 0;
  virtual bool CanHold(int v) const = 0;
  virtual bool CanHold(long long v) const = 0;
  virtual bool CanHold(float v) const = 0;
  virtual bool CanHold(double v) const = 0;
  virtual bool CanHold(const std::wstring& text) const = 0;
  virtual bool CanHold(const wchar_t* text) const = 0;
  // Type tests: true exactly for the codes named (IsBinary and IsBlob are
  // the same test, code 18).
  virtual bool IsEnum() const = 0;
  virtual bool IsFlags() const = 0;
  virtual bool IsFlagsMask() const = 0;
  virtual bool HasDate() const = 0;
  virtual bool HasTime() const = 0;
  virtual bool IsDateOrTime() const = 0;
  virtual bool IsTimeOrInterval() const = 0;
  virtual bool IsMoney() const = 0;
  virtual bool IsUuid() const = 0;
  virtual bool IsLink() const = 0;
  virtual bool IsBinary() const = 0;
  virtual bool IsFile() const = 0;
  virtual bool IsIdentifier() const = 0;
  virtual bool IsRecord() const = 0;
  virtual bool IsRecordSet() const = 0;
  virtual bool IsBlob() const = 0;
  virtual bool IsBoolArray() const = 0;
  virtual bool IsUuidArray() const = 0;
  virtual bool IsInt16Array() const = 0;
  virtual bool IsInt32Array() const = 0;
  virtual bool IsInt64Array() const = 0;
  virtual bool IsFloatArray() const = 0;
  virtual bool IsDoubleArray() const = 0;
  virtual bool IsTextArray() const = 0;
  virtual bool IsMoneyArray() const = 0;
  virtual bool IsDateArray() const = 0;
  virtual bool IsTimeArray() const = 0;
  virtual bool IsDateTimeArray() const = 0;
  virtual bool IsTimeIntervalArray() const = 0;
  virtual bool IsCompatibleType(FieldType other) const = 0;
  virtual IFldFormat* CloneTo(void* place, void* data_place, void* value_place) const = 0;

  // Name forms of the first reset.
  void Reset(const std::wstring& name, FieldType type, int flags, void* data_place = nullptr,
             void* value_place = nullptr) {
    Reset(StringView(name), type, flags, data_place, value_place);
  }
  void SetName(const std::wstring& name) { SetName(StringView(name)); }
  void SetFieldName(const std::wstring& name) { SetName(StringView(name)); }

 protected:
  IFldFormat() = default;
};

VURI_EXPORT std::unique_ptr<IFldFormat> CreateFieldFormat();
VURI_EXPORT std::unique_ptr<IFldFormat> CreateFieldFormat(const std::wstring& name, FieldType type, int flags,
                                                          void* data_place = nullptr, void* value_place = nullptr);
VURI_EXPORT std::unique_ptr<IFldFormat> CreateFieldFormat(const std::wstring& name, FieldType type,
                                                          const std::wstring& linked_table, int flags,
                                                          void* data_place = nullptr, void* value_place = nullptr);
VURI_EXPORT std::unique_ptr<IFldFormat> CreateFieldFormat(const std::wstring& name, FieldType type,
                                                          FieldDictionary dictionary, int flags,
                                                          void* data_place = nullptr, void* value_place = nullptr);
VURI_EXPORT std::unique_ptr<IFldFormat> CreateFieldFormat(const std::wstring& name, FieldType type,
                                                          std::shared_ptr<const RecordFormat> nested, int flags,
                                                          void* data_place = nullptr, void* value_place = nullptr);
VURI_EXPORT std::unique_ptr<IFldFormat> CreateFieldFormat(const IFldFormat& source, bool copy_data,
                                                          void* data_place, bool copy_value, void* value_place);
// Placement forms: at least FieldFormatObjectSize() bytes, pointer-aligned;
// DeleteFieldFormat ends such a format and frees nothing.
VURI_EXPORT size_t FieldFormatObjectSize() noexcept;
VURI_EXPORT IFldFormat* CreateFieldFormat(void* place);
VURI_EXPORT IFldFormat* CreateFieldFormat(void* place, const wchar_t* name, FieldType type, int flags,
                                          void* data_place, void* value_place);
VURI_EXPORT IFldFormat* CreateFieldFormat(void* place, const IFldFormat& source, bool copy_data, void* data_place,
                                          bool copy_value, void* value_place);
VURI_EXPORT void DeleteFieldFormat(IFldFormat& format);

}  // namespace vuri
