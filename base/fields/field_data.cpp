#include "base/fields/field_data.h"

#include <cstring>
#include <string>

#include "base/codecs/throw_helpers.h"
#include "base/fields/field_exceptions.h"

namespace vuri {

FieldData::~FieldData() { state_ = 0; }

bool FieldData::IsEqual(const FieldData& other) const { return ((state_ ^ other.state_) & ~uint32_t{Changed}) == 0; }

bool FieldData::IsEqualValue(const FieldData&) const { return true; }

void FieldData::Assign(const FieldData& other) {
  CheckWrite();
  const uint32_t other_word = StateAt(&other);
  if ((other_word & kMarkerMask) != kMarker) {
    detail::ThrowError<FieldDataInvalidException>(-1, L"Данные поля невалидны! Вероятно поле было уничтожено.");
  }
  state_ = (state_ & (NotNullable | ReadOnly)) | (other_word & ~uint32_t{NotNullable | ReadOnly});
}

void FieldData::SetNull() { state_ = (state_ & ~uint32_t{Null | Changed | Undefined}) | Null | Changed; }

void FieldData::ThrowReadNull() const {
  detail::ThrowError<FieldReadNullException>(-1, L"Чтение значения из пустого поля!");
}

void FieldData::CheckSetNull() const {
  if (!IsNullSettable()) detail::ThrowError<FieldNotNullableException>(-1, L"Поле нельзя задать NULL-значением!");
}

void FieldData::CheckRefToNullable() const {
  if ((state_ & NotNullable) == 0) {
    detail::ThrowError<FieldRefToNullableException>(
        -1, L"Нельзя получить ссылку на данные поля позволяющее NULL-значение!");
  }
}

void FieldData::ThrowNotWritable() const {
  detail::ThrowError<FieldNotWritableException>(-1, L"Запрещена запись данных в поле!");
}

void FieldData::CheckUnchanged() const {
  if (state_ & Changed) detail::ThrowError<FieldUnexpectedlyChangedException>(-1, L"Значение поля было изменено!");
}

void FieldData::CheckDefined() const {
  if (state_ & Undefined) detail::ThrowError<FieldUndefinedException>(-1, L"Значение поля не определено!");
}

void FieldData::CheckValid() const {
  if (!IsValid()) {
    detail::ThrowError<FieldDataInvalidException>(-1, L"Данные поля невалидны! Вероятно поле было уничтожено.");
  }
}

void FieldData::SetNullChecked() {
  CheckSetNull();
  SetNull();
}

bool FieldData::operator<(const FieldData& other) const {
  if (state_ != other.state_) return static_cast<int32_t>(state_) < static_cast<int32_t>(other.state_);
  return IsLess(other);
}

namespace detail {

void ThrowNoComparison() { ThrowError(L"No comparison supported for this field type"); }

void ThrowFromStringRefused(const wchar_t* class_name) {
  ThrowError(std::wstring(L"Метод FieldValue<") + class_name + L">::FromString запрещен.");
}

}  // namespace detail
}  // namespace vuri
