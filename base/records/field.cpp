#include "base/fields/value_types.h"

#include "base/records/field_impl.h"
#include "base/records/fld_format_impl.h"
#include "base/records/row_layout.h"

#include <new>
#include <typeinfo>

#include "base/fields/field_exceptions.h"
#include "base/fields/field_factory.h"
#include "base/strings/format.h"

namespace vuri {
namespace {

constexpr uint32_t kMarkerMask = FieldData::kMarkerMask;
constexpr uint32_t kMarker = FieldData::kMarker;

bool IsLiveValue(const FieldData* data) noexcept {
  return data != nullptr && (FieldData::StateAt(data) & kMarkerMask) == kMarker;
}

// Type identity, the usual case (one type_info object per class) without
// comparing names.
inline bool SameClass(const std::type_info& a, const std::type_info& b) noexcept { return &a == &b || a == b; }

void* AllocateValueStorage(FieldType type) { return ::operator new(FieldValueSize(type)); }

void FreeValueStorage(void* storage) noexcept { ::operator delete(storage); }

// The name of a field for messages, also of a field without a value object.
const std::wstring& NameOf(const Field& f) {
  const IFldFormat* format = f.FormatPtr();
  return format ? format->Name() : UnnamedFieldName();
}

// A new money or money-array value takes the format's precision. A held
// value is rescaled; the empty value of a null one is rebuilt with the
// precision (without the writability test, so nullable read-only money
// fields can be made); an undefined one is left alone. A fresh value never
// reports itself changed.
FieldData* ApplyDecimalPrecision(FieldData* data, void* place, FieldType type, const IFldFormat& format) {
  if (data->IsUndefined()) return data;
  const int precision = format.Precision();
  if (data->IsReadable()) {
    if (type == ftMoney) {
      static_cast<FieldValue<Decimal>*>(data)->Ref().SetPrecision(precision, DecimalRounding::HalfAwayFromZero);
    } else {
      SetArrayDecimalPrecision(static_cast<FieldValue<OptArray<Decimal>>*>(data)->Ref(), precision);
    }
  } else if (type == ftMoney) {
    const uint32_t state = data->State();
    Decimal empty{Decimal::DecimalPrecision(2)};
    empty.SetPrecision(precision, DecimalRounding::HalfAwayFromZero);
    data->~FieldData();
    data = ConstructFieldData(place, type, (state & FieldData::NotNullable) != 0,
                              (state & FieldData::ReadOnly) != 0, &empty);
    data->SetNull();
  }
  data->SetChangedMark(false);
  return data;
}

// The value object of `type` built at `place` after a format's flags (the
// undefined mark only without an initial value), a money value with the
// format's precision; null for a type without a value class. A value left
// half built is ended before the error leaves.
FieldData* BuildValue(void* place, FieldType type, bool not_nullable, bool read_only, bool undefined,
                      const void* initial, const IFldFormat& format) {
  FieldData* data = nullptr;
  try {
    data = (initial != nullptr || !undefined) ? ConstructFieldData(place, type, not_nullable, read_only, initial)
                                              : ConstructFieldDataUndefined(place, type, not_nullable, read_only);
    if (data != nullptr && (type == ftMoney || type == ftMoneyArray)) {
      data = ApplyDecimalPrecision(data, place, type, format);
    }
  } catch (...) {
    if (data != nullptr && IsLiveValue(data)) data->~FieldData();
    throw;
  }
  return data;
}

}  // namespace

const std::wstring& UnnamedFieldName() {
  static const std::wstring* name = new std::wstring(L"поле без имени");
  return *name;
}

bool SameStorageClass(FieldType a, FieldType b) noexcept {
  auto group = [](FieldType t) -> int {
    if (t >= 3 && t <= 6) return 1;
    if (t == 7 || t == 8) return 2;
    if (t == 36 || t == 38 || t == 39) return 3;
    if (t == 46 || t == 47) return 4;
    return 0;
  };
  if (a == b) return true;
  const int g = group(a);
  return g != 0 && g == group(b);
}

IFieldView::~IFieldView() = default;

namespace detail {

void ThrowRangeError() { throw Exception(L"Выход за пределы допустимых значений!"); }

void ThrowTypeMismatch(const IField& field, FieldType expected) {
  ThrowError<FieldTypeMismatchException>(
      -1, vuri::Format(L"Ошибка! Поле \"%1%\" имеет тип %2% отличный от %3%! Вы пытаетесь работать с неправильным "
                 L"типом поля!",
                 field.FieldName(), FieldTypeName(field.Type()), FieldTypeName(expected)));
}

}  // namespace detail

// --- construction ------------------------------------------------------------

Field::Field(FieldType type, bool not_nullable) {
  void* place = AllocateValueStorage(type);
  FieldData* data = nullptr;
  try {
    data = ConstructFieldData(place, type, not_nullable, false, nullptr);
  } catch (...) {
    FreeValueStorage(place);
    throw;
  }
  word_ = static_cast<uintptr_t>(type);
  if (data == nullptr) {
    FreeValueStorage(place);
    return;
  }
  data_ = data;
  owns_ = true;
}

Field::Field(const IFldFormat& format, void* storage, const void* initial) { Init(format, storage, initial); }

Field::Field(const IField& source, bool deep, void* storage, const IFldFormat* format) {
  InitFrom(source, deep, storage, format);
}

Field::Field(Field&& other) noexcept
    : word_(other.word_), data_(other.data_), owns_(other.owns_), shares_(other.shares_) {
  other.word_ = 0;
  other.data_ = nullptr;
  other.owns_ = false;
  other.shares_ = false;
}

Field& Field::operator=(Field&& other) noexcept {
  if (this == &other) return *this;
  EndValue();
  Swap(other);
  return *this;
}

Field& Field::operator=(const Field& other) {
  if (this == &other) return *this;
  EndValue();
  word_ = other.word_;
  data_ = other.data_;
  shares_ = data_ != nullptr;
  return *this;
}

Field::~Field() { EndValue(); }

void Field::EndFields(Field* fields, size_t count, const detail::ValueStep* steps) noexcept {
  // What the destructor does, less the resetting of the members: the field
  // objects end with the room they lie in, and nothing reads them after.
  for (size_t i = 0; i < count; ++i) {
    const Field& f = fields[i];
    FieldData* data = f.data_;
    if (data == nullptr) continue;
    if (!f.shares_ && IsLiveValue(data)) {
      const detail::ValueStep& step = steps[i];
      if (step.plain && !f.owns_ && SameClass(typeid(*data), *step.value_class)) {
        data->EndPlain();
      } else {
        data->~FieldData();
      }
    }
    if (f.owns_) FreeValueStorage(data);
  }
}

void Field::Reset() noexcept { EndValue(); }

void Field::Swap(Field& other) noexcept {
  std::swap(word_, other.word_);
  std::swap(data_, other.data_);
  std::swap(owns_, other.owns_);
  std::swap(shares_, other.shares_);
}

void Field::AttachData(FieldData* data) {
  if (data == data_) return;
  const uintptr_t word = word_;
  EndValue();
  word_ = word;
  data_ = data;
}

void* Field::EndValue() noexcept {
  void* freed = nullptr;
  if (data_ != nullptr) {
    if (!shares_ && IsLiveValue(data_)) data_->~FieldData();
    if (owns_) {
      freed = data_;
      FreeValueStorage(data_);
    }
  }
  word_ = 0;
  data_ = nullptr;
  owns_ = false;
  shares_ = false;
  return freed;
}

uintptr_t Field::FormatWord(const IFldFormat* format) noexcept {
  static_assert(alignof(FldFormat) > kOwnFormatBit, "a format's address leaves bit 0 free");
  const auto word = reinterpret_cast<uintptr_t>(format);
  if (format == nullptr) return word;
  return typeid(*format) == typeid(FldFormat) ? word | kOwnFormatBit : word;
}

void Field::ThrowNotInitialized() {
  detail::ThrowError<InterfaceNotInitializedException>(-1, L"Интерфейс поля используется до инициализации!");
}

// --- life cycle ----------------------------------------------------------------

void Field::Init(const IFldFormat& format, void* storage, const void* initial) {
  void* freed = EndValue();
  if (storage != nullptr && storage == freed) storage = nullptr;
  const FieldType type = format.Type();
  const bool not_nullable = format.IsValueOnly();
  const bool read_only = format.IsReadOnly();
  const bool undefined = format.IsUndefinedByDefault();
  void* place = storage;
  const bool own = place == nullptr;
  if (own) place = AllocateValueStorage(type);
  FieldData* data = nullptr;
  try {
    data = BuildValue(place, type, not_nullable, read_only, undefined, initial, format);
  } catch (...) {
    if (own) FreeValueStorage(place);
    throw;
  }
  word_ = FormatWord(&format);
  if (data == nullptr) {
    if (own) FreeValueStorage(place);
    return;
  }
  data_ = data;
  owns_ = own;
}

void Field::InitInPlace(const FldFormat& format, void* storage) {
  const FldFmtData* format_data = format.DataObject();
  if (format_data == nullptr || data_ != nullptr || storage == nullptr) {
    Init(format, storage, nullptr);  // refuses a format without data, ends a value
    return;
  }
  const FieldType type = format_data->Type();
  const uint64_t flags = format_data->Flags();
  const bool not_nullable = (flags & foVALUE_ONLY) != 0;
  const bool read_only = (flags & foREAD_ONLY) != 0;
  const bool undefined = (flags & foUNDEFINED_BY_DEFAULT) != 0;
  FieldData* data = BuildValue(storage, type, not_nullable, read_only, undefined, nullptr, format);
  word_ = OwnFormatWord(format);
  data_ = data;
  owns_ = false;
  shares_ = false;
}

void Field::InitFrom(const IField& source, bool deep, void* storage, const IFldFormat* format) {
  const auto& src = static_cast<const Field&>(source);
  if (!deep) {
    if (&src == this) return;
    EndValue();
    word_ = src.word_;
    data_ = src.data_;
    shares_ = data_ != nullptr;
    return;
  }
  src.Guard();
  if (&src == this) {
    Field copy(src, true, nullptr, format);
    Swap(copy);
    return;
  }
  const FieldType type = src.Type();
  void* freed = EndValue();
  if (storage != nullptr && storage == freed) storage = nullptr;
  void* place = storage;
  const bool own = place == nullptr;
  if (own) place = AllocateValueStorage(type);
  FieldData* data = nullptr;
  try {
    data = CopyConstructFieldData(place, type, src.data_);
  } catch (...) {
    if (own) FreeValueStorage(place);
    throw;
  }
  data_ = data;
  owns_ = own;
  word_ = format != nullptr ? FormatWord(format) : src.word_;
}

void Field::InitCopyOf(const Field& source, FieldType type, void* storage, const IFldFormat& format) {
  data_ = CopyConstructFieldData(storage, type, source.data_);
  owns_ = false;
  word_ = FormatWord(&format);
}

std::unique_ptr<IField> Field::Clone(void* storage) const {
  Guard();
  return std::make_unique<Field>(*this, true, storage, nullptr);
}

IField* Field::CloneTo(void* place, void* storage) const {
  Guard();
  return new (place) Field(*this, true, storage, nullptr);
}

// --- state ---------------------------------------------------------------------

size_t Field::DataSize() const {
  Guard();
  return FieldValueSize(Type());
}

FieldType Field::Type() const {
  Guard();
  return TypeUnguarded();
}

const std::wstring& Field::FieldName() const {
  Guard();
  return NameOf(*this);
}

StringView Field::Name() const { return StringView(FieldName()); }

const IFldFormat& Field::Format() const {
  Guard();
  const IFldFormat* format = FormatPtr();
  if (format == nullptr) throw Exception(L"Field \"" + UnnamedFieldName() + L"\" has no field format");
  return *format;
}

bool Field::IsNull() const { return data_ != nullptr && !data_->IsReadable(); }
bool Field::IsNotNullable() const { return data_ != nullptr && (data_->State() & FieldData::NotNullable) != 0; }
bool Field::IsReadOnly() const { return data_ != nullptr && (data_->State() & FieldData::ReadOnly) != 0; }
bool Field::IsChanged() const { return data_ != nullptr && data_->IsChanged(); }
bool Field::IsUndefined() const { return data_ == nullptr || data_->IsUndefined(); }
bool Field::ContainsValue() const { return data_ != nullptr && data_->IsReadable(); }

void Field::SetNull() {
  Guard();
  AssertNullable();
  data_->SetNullChecked();
}

void Field::SetChanged(bool on) {
  Guard();
  data_->SetChangedMark(on);
}

void Field::SetDefined() {
  Guard();
  data_->SetUndefinedMark(false);
}

void Field::SetNullUnchecked() {
  Guard();
  data_->SetNull();
}

FieldData* Field::SetUndefined() {
  Guard();
  data_->SetUndefinedMark(true);
  return data_;
}

// --- checks --------------------------------------------------------------------

void Field::AssertHasValue() const {
  if (ContainsValue()) return;
  if (data_ == nullptr) ThrowNotInitialized();
  detail::ThrowError<FieldReadNullException>(
      -1, vuri::Format(L"Ошибка! Произошла попытка доступа к данным поля содержащего неопределённое либо NULL-значение! "
                 L"Поле: \"%1%\" содержит NULL либо не инициализировано!",
                 NameOf(*this)));
}

void Field::AssertNullable() const {
  if (data_ == nullptr || (data_->State() & FieldData::NotNullable) == 0) return;
  detail::ThrowError<FieldNotNullableException>(
      -1, vuri::Format(L"Ошибка! Произошла попытка присвоить NULL-значение полю \"%1%\"! Данному полю запрещено "
                 L"присваивать NULL!",
                 NameOf(*this)));
}

void Field::AssertCopiable() const {
  if (!owns_) return;
  detail::ThrowError<InterfaceNoncopiableException>(
      -1, vuri::Format(L"Ошибка! Объект поля \"%1%\" содержит свой объём данных и не поддерживает копирование по "
                 L"ссылке! Используйте клонирование объекта: IField::Clone()",
                 NameOf(*this)));
}

void Field::AssertType(FieldType required) const {
  const FieldType type = Type();
  if (SameStorageClass(type, required)) return;
  detail::ThrowTypeMismatch(*this, required);
}

void Field::AssertType(FieldType a, FieldType b) const {
  const FieldType type = Type();
  if (type == a || type == b) return;
  detail::ThrowError<FieldTypeMismatchException>(
      -1, vuri::Format(L"Ошибка! Поле \"%1%\" имеет тип %2% отличный от типа \"%3%\" и типа \"%4%\"! Вы пытаетесь "
                 L"работать с неправильным типом поля!",
                 FieldName(), FieldTypeName(type), FieldTypeName(a), FieldTypeName(b)));
}

// --- comparison and copying ----------------------------------------------------------

bool Field::Equal(const IField& other) const {
  Guard();
  const FieldType a = Type();
  const FieldType b = other.Type();
  if (!SameStorageClass(a, b)) return false;
  return data_->IsEqual(*other.Data());
}

bool Field::EqualOrBothNull(const IField& other) const {
  if (data_ != nullptr && !data_->IsReadable() && other.IsNull()) return true;
  return Equal(other);
}

bool Field::EqualNamed(const IField& other) const {
  Guard();
  const FieldType a = Type();
  const FieldType b = other.Type();
  if (!SameStorageClass(a, b)) return false;
  if (FieldName() != other.FieldName()) return false;
  return data_->IsEqualValue(*other.Data());
}

namespace {
[[noreturn]] void ThrowDifferentTypes() { throw Exception(L"Different types cannot be compared using operator<"); }
}  // namespace

bool Field::Less(const IField& other) const {
  Guard();
  if (!SameStorageClass(Type(), other.Type())) ThrowDifferentTypes();
  const bool mine = ContainsValue();
  const bool theirs = !other.IsNull();
  if (!mine && theirs) return false;
  if (mine && !theirs) return true;
  return data_->IsLess(*other.Data());
}

bool Field::LessThan(const IField& other, bool compatible) const {
  if (compatible) return Less(other);
  Guard();
  if (Type() != other.Type()) ThrowDifferentTypes();
  const bool mine = ContainsValue();
  const bool theirs = !other.IsNull();
  if (!mine && theirs) return true;
  if (mine && !theirs) return false;
  return data_->IsLess(*other.Data());
}

void Field::CopyFrom(const IField& other) {
  const IFldFormat& mine = Format();
  const IFldFormat& theirs = other.Format();
  if (!mine.Equal(theirs)) {
    detail::ThrowError<FieldFormatMismatchException>(
        -1, vuri::Format(L"Невозможно скопировать в поле \"%1%\" типа \"%2%\" значение поля \"%3%\" типа \"%4%\": поля "
                   L"имеют различный формат!",
                   FieldName(), FieldTypeName(Type()), other.FieldName(), FieldTypeName(other.Type())));
  }
  data_->Assign(*other.Data());
}

// --- view getters --------------------------------------------------------------------

bool Field::GetBool() const { return FldGetter<bool>::To(*this); }
signed char Field::GetInt8() const { return FldGetter<signed char>::To(*this); }
short Field::GetInt16() const { return To<short>(); }
int Field::GetInt32() const { return To<int>(); }
long long Field::GetInt64() const { return To<long long>(); }
float Field::GetFloat() const { return To<float>(); }
double Field::GetDouble() const { return To<double>(); }
std::wstring Field::GetString() const { return To<std::wstring>(); }
AnyValue Field::GetAnyValue() const { return FldGetter<AnyValue>::To(*this); }
Decimal Field::GetDecimal() const { return FldGetter<Decimal>::To(*this); }
Date Field::GetDate() const { return FldGetter<Date>::To(*this); }
Time Field::GetTime() const { return FldGetter<Time>::To(*this); }
DateTime Field::GetDateTime() const { return FldGetter<DateTime>::To(*this); }
TimeInterval Field::GetTimeInterval() const { return FldGetter<TimeInterval>::To(*this); }
boost::uuids::uuid Field::GetUuid() const { return FldGetter<boost::uuids::uuid>::To(*this); }
Binary Field::GetBinary() const { return FldGetter<Binary>::To(*this); }
OptArray<bool> Field::GetBoolArray() const { return FldGetter<OptArray<bool>>::To(*this); }
OptArray<short> Field::GetInt16Array() const { return To<OptArray<short>>(); }
OptArray<int> Field::GetInt32Array() const { return To<OptArray<int>>(); }
OptArray<long long> Field::GetInt64Array() const { return To<OptArray<long long>>(); }
OptArray<float> Field::GetFloatArray() const { return To<OptArray<float>>(); }
OptArray<double> Field::GetDoubleArray() const { return To<OptArray<double>>(); }
OptArray<std::wstring> Field::GetStringArray() const { return FldGetter<OptArray<std::wstring>>::To(*this); }
OptArray<Date> Field::GetDateArray() const { return FldGetter<OptArray<Date>>::To(*this); }
OptArray<Time> Field::GetTimeArray() const { return FldGetter<OptArray<Time>>::To(*this); }
OptArray<DateTime> Field::GetDateTimeArray() const { return FldGetter<OptArray<DateTime>>::To(*this); }
OptArray<TimeInterval> Field::GetTimeIntervalArray() const {
  return FldGetter<OptArray<TimeInterval>>::To(*this);
}
OptArray<boost::uuids::uuid> Field::GetUuidArray() const {
  return FldGetter<OptArray<boost::uuids::uuid>>::To(*this);
}
OptArray<Decimal> Field::GetDecimalArray() const { return FldGetter<OptArray<Decimal>>::To(*this); }

// --- creation functions ----------------------------------------------------------

std::unique_ptr<IField> CreateField() { return std::make_unique<Field>(); }

std::unique_ptr<IField> CreateField(FieldType type, bool not_nullable) {
  return std::make_unique<Field>(type, not_nullable);
}

std::unique_ptr<IField> CreateField(const IFldFormat& format, void* storage, const void* initial) {
  return std::make_unique<Field>(format, storage, initial);
}

std::unique_ptr<IField> CreateField(const IField& source, bool deep, void* storage, const IFldFormat* format) {
  return std::make_unique<Field>(source, deep, storage, format);
}

size_t FieldObjectSize() noexcept { return sizeof(Field); }

IField* CreateField(void* place) { return new (place) Field(); }

IField* CreateField(void* place, const IFldFormat& format, void* storage, const void* initial) {
  return new (place) Field(format, storage, initial);
}

IField* CreateField(void* place, const IField& source, bool deep, void* storage, const IFldFormat* format) {
  return new (place) Field(source, deep, storage, format);
}

void DeleteField(IField& field) { static_cast<Field&>(field).~Field(); }

std::wstring ToString(const IField& field) { return field.ToString(); }

}  // namespace vuri
