#include "base/records/fld_fmt_kinds.h"

#include <cstddef>

#include "base/codecs/action_trace.h"
#include "base/fields/field_exceptions.h"
#include "base/values/nested_release.h"

namespace vuri {
namespace {

constexpr size_t RoundUp(size_t n) {
  return (n + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

bool IsDecimalType(FieldType t) { return t == ftMoney || t == ftMoneyArray; }
bool IsDictionaryType(FieldType t) { return t == ftFlags || t == ftEnum; }
bool IsNestedType(FieldType t) { return t == ftRecord || t == ftRecordSet; }

}  // namespace

bool DecimalFormat::IsEqual(const FldFmtData& other) const {
  return FldFmtData::IsEqual(other) && precision_ == static_cast<const DecimalFormat&>(other).precision_;
}

bool DictionaryFormat::IsEqual(const FldFmtData& other) const {
  if (!FldFmtData::IsEqual(other)) return false;
  const FieldDictionary& theirs = static_cast<const DictionaryFormat&>(other).dictionary_;
  if (dictionary_.Size() != theirs.Size()) return false;
  auto a = dictionary_.begin();
  auto b = theirs.begin();
  for (; a != dictionary_.end(); ++a, ++b) {
    if (a->first != b->first || a->second != b->second) return false;
  }
  return true;
}

bool LinkFormat::IsEqual(const FldFmtData& other) const {
  return FldFmtData::IsEqual(other) && table_ == static_cast<const LinkFormat&>(other).table_;
}

bool IsValidFormatType(FieldType type) noexcept { return type >= 0 && type < 60; }

bool IsValidFormatData(const FldFmtData* data) noexcept { return data != nullptr && IsValidFormatType(data->Type()); }

size_t FldFmtDataSize(FieldType type) {
  if (!IsValidFormatType(type)) detail::ThrowInvalidFormatType();
  if (IsDecimalType(type)) return RoundUp(sizeof(DecimalFormat));
  if (IsDictionaryType(type)) return RoundUp(sizeof(DictionaryFormat));
  if (type == ftLinkNTo1) return RoundUp(sizeof(LinkFormat));
  if (IsNestedType(type)) return RoundUp(sizeof(NestedFormat));
  return RoundUp(sizeof(FldFmtData));
}

NestedFormat::~NestedFormat() {
  // The same format object, held through a pointer the queue can take.
  std::shared_ptr<void> nested(nested_, const_cast<RecordFormat*>(nested_.get()));
  nested_.reset();
  detail::ReleaseNested(std::move(nested));
  detail::ReleaseNested(std::move(own_));
}

namespace detail {

void ThrowInvalidFormatType(bool traced) {
  const wchar_t* message = L"Неверный тип данных для формата поля!";
  if (traced) ThrowErrorWithTrace<FieldFormatInvalidTypeException>(-1, StringView(message));
  ThrowError<FieldFormatInvalidTypeException>(-1, StringView(message));
}

FldFmtData* ConstructFormatData(void* place, const StringView& name, FieldType type, int flags) {
  if (!IsValidFormatType(type)) ThrowInvalidFormatType();
  if (IsDecimalType(type)) return new (place) DecimalFormat(name, type, type == ftMoney ? 2 : -1, flags);
  if (IsDictionaryType(type)) return new (place) DictionaryFormat(name, type, FieldDictionary(), flags);
  if (type == ftLinkNTo1) return new (place) LinkFormat(name, type, StringView(), flags);
  if (IsNestedType(type)) {
    return new (place) NestedFormat(name, type, std::shared_ptr<const RecordFormat>(), flags);
  }
  return new (place) FldFmtData(name, type, FldFmtData::FlagsFromInt(flags));
}

FldFmtData* CopyFormatData(void* place, const FldFmtData* source) {
  if (!IsValidFormatData(source)) ThrowInvalidFormatType();
  const FieldType type = source->Type();
  if (IsDecimalType(type)) return new (place) DecimalFormat(static_cast<const DecimalFormat&>(*source));
  if (IsDictionaryType(type)) return new (place) DictionaryFormat(static_cast<const DictionaryFormat&>(*source));
  if (type == ftLinkNTo1) return new (place) LinkFormat(static_cast<const LinkFormat&>(*source));
  if (IsNestedType(type)) return new (place) NestedFormat(static_cast<const NestedFormat&>(*source));
  return new (place) FldFmtData(*source);
}

}  // namespace detail
}  // namespace vuri
