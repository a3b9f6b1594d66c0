#pragma once

// The format data of the field types that need more than a name, a type and
// flags (FldFmtData, base/fields/fld_fmt_data.h):
//
//   DecimalFormat     9, 41   the precision (2 for money, -1 for money arrays)
//   DictionaryFormat  12, 14  the index-to-name dictionary
//   LinkFormat        23      the linked table's name
//   NestedFormat      20, 21  the nested record format, shared; and the same
//                             format as changeable when given so
//
// Field formats build these objects in places they choose (their own buffer
// or a record format's area), copy, compare and destroy them in place.

#include <memory>
#include <new>
#include <string>

#include "base/export.h"
#include "base/fields/fld_fmt_data.h"
#include "base/strings/bimap.h"

namespace vuri {

class RecordFormat;

// The option flags of field formats under the names the record model uses
// (same bits as FieldFormatFlags).
enum FieldFormatOption : uint32_t {
  foOPTION_2 = 0x2,
  foUNDEFINED_BY_DEFAULT = 0x20,
  foNOW_BY_DEFAULT = 0x40,
  foBRIEF = 0x80,
  foNEW_UUID_BY_DEFAULT = 0x100,
  foOPTION_400 = 0x400,
  foTEXT = 0x1000,
};

using FieldDictionary = BiMap<int, std::wstring>;

class VURI_EXPORT DecimalFormat final : public FldFmtData {
 public:
  DecimalFormat(const StringView& name, FieldType type, int precision, int flags)
      : FldFmtData(name, type, FlagsFromInt(flags)), precision_(precision) {}
  DecimalFormat(const DecimalFormat&) = default;
  bool IsEqual(const FldFmtData& other) const override;
  int Precision() const noexcept { return precision_; }
  void SetPrecision(int p) noexcept { precision_ = p; }

 private:
  int precision_;
};

class VURI_EXPORT DictionaryFormat final : public FldFmtData {
 public:
  DictionaryFormat(const StringView& name, FieldType type, FieldDictionary&& dictionary, int flags)
      : FldFmtData(name, type, FlagsFromInt(flags)), dictionary_(std::move(dictionary)) {}
  DictionaryFormat(const DictionaryFormat&) = default;
  bool IsEqual(const FldFmtData& other) const override;
  const FieldDictionary& Dictionary() const noexcept { return dictionary_; }
  FieldDictionary& Dictionary() noexcept { return dictionary_; }

 private:
  FieldDictionary dictionary_;
};

class VURI_EXPORT LinkFormat final : public FldFmtData {
 public:
  LinkFormat(const StringView& name, FieldType type, const StringView& table, int flags)
      : FldFmtData(name, type, FlagsFromInt(flags)), table_(table.data(), table.size()) {}
  LinkFormat(const LinkFormat&) = default;
  bool IsEqual(const FldFmtData& other) const override;
  const std::wstring& LinkedTable() const noexcept { return table_; }
  void SetLinkedTable(const StringView& table) { table_.assign(table.data(), table.size()); }

 private:
  std::wstring table_;
};

// Equality ignores the nested formats: two record fields with different
// nested formats are equal.
class VURI_EXPORT NestedFormat final : public FldFmtData {
 public:
  NestedFormat(const StringView& name, FieldType type, std::shared_ptr<const RecordFormat> nested, int flags)
      : FldFmtData(name, type, FlagsFromInt(flags)), nested_(std::move(nested)) {}
  NestedFormat(const StringView& name, FieldType type, const std::shared_ptr<RecordFormat>& own, int flags)
      : FldFmtData(name, type, FlagsFromInt(flags)), nested_(own), own_(own) {}
  // A copy keeps the nested format and leaves the changeable pointer empty.
  NestedFormat(const NestedFormat& other) : FldFmtData(other), nested_(other.nested_) {}
  // The nested format ends after this one, not inside this destructor, so
  // that formats nested any number of levels deep end in bounded stack.
  ~NestedFormat() override;
  const std::shared_ptr<const RecordFormat>& Nested() const noexcept { return nested_; }
  const std::shared_ptr<RecordFormat>& OwnNested() const noexcept { return own_; }

 private:
  std::shared_ptr<const RecordFormat> nested_;
  std::shared_ptr<RecordFormat> own_;
};

// Storage bytes of the format data of `type` (a multiple of the largest
// alignment); a type above 59 throws FieldFormatInvalidTypeException
// "Неверный тип данных для формата поля!".
VURI_EXPORT size_t FldFmtDataSize(FieldType type);
VURI_EXPORT bool IsValidFormatType(FieldType type) noexcept;
VURI_EXPORT bool IsValidFormatData(const FldFmtData* data) noexcept;

namespace detail {

// Builds the plain format data of `type` at `place` (the class the type
// calls for, with its defaults); refuses a type above 59.
VURI_EXPORT FldFmtData* ConstructFormatData(void* place, const StringView& name, FieldType type, int flags);
// Copies `source` (any class) to `place`; refuses a null source or a type
// above 59.
VURI_EXPORT FldFmtData* CopyFormatData(void* place, const FldFmtData* source);
// Logs and throws FieldFormatInvalidTypeException "Неверный тип данных для
// формата поля!" (with the action trace in front when `traced`).
[[noreturn]] VURI_EXPORT void ThrowInvalidFormatType(bool traced = false);

}  // namespace detail
}  // namespace vuri
