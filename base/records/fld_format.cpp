#include "base/fields/value_types.h"

#include "base/records/fld_format_impl.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/datetime/uuid.h"
#include "base/fields/field_exceptions.h"
#include "base/fields/field_factory.h"
#include "base/strings/format.h"

namespace vuri {
namespace {

[[noreturn]] void ThrowNotInitialized() {
  detail::ThrowError<InterfaceNotInitializedException>(-1, L"Интерфейс поля используется до инициализации!");
}

[[noreturn]] void ThrowNoncopiable() {
  detail::ThrowError<InterfaceNoncopiableException>(-1, L"Данные интерфейса защищены от копирования!");
}

// Whether a default of `value_type` fits storage laid out for `slot_type`.
bool FitsSlot(FieldType value_type, FieldType slot_type) {
  return FieldValueSize(value_type) <= FieldValueSize(slot_type);
}

}  // namespace

IFldFormat::~IFldFormat() = default;

// --- construction and moves -----------------------------------------------------------

FldFormat::FldFormat(FldFormatOwner* owner, StringView name, FieldType type, int flags, void* data_place,
                     void* value_place)
    : owner_(owner) {
  try {
    Reset(name, type, flags, data_place, value_place);
  } catch (...) {
    ReleaseData();
    throw;
  }
}

FldFormat::FldFormat(FldFormatOwner* owner, const IFldFormat& source, bool copy_data, void* data_place,
                     bool copy_value, void* value_place)
    : owner_(owner) {
  try {
    CopyFrom(source, copy_data, data_place, copy_value, value_place);
  } catch (...) {
    ReleaseData();
    throw;
  }
}

FldFormat::FldFormat(FldFormat&& other) noexcept
    : owner_(other.owner_),
      data_(other.data_),
      buffer_(std::move(other.buffer_)),
      buffer_size_(other.buffer_size_),
      buffer_capacity_(other.buffer_capacity_),
      borrowed_(other.borrowed_),
      default_(std::move(other.default_)) {
  other.data_ = nullptr;
  other.buffer_size_ = 0;
  other.buffer_capacity_ = 0;
  other.borrowed_ = false;
  if (default_.FormatPtr() == &other) default_.SetFormat(this);
}

FldFormat& FldFormat::operator=(FldFormat&& other) noexcept {
  if (this == &other) return *this;
  ReleaseData();
  Swap(other);
  return *this;
}

FldFormat::~FldFormat() { ReleaseData(); }

void FldFormat::Swap(FldFormat& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(buffer_, other.buffer_);
  std::swap(buffer_size_, other.buffer_size_);
  std::swap(buffer_capacity_, other.buffer_capacity_);
  std::swap(borrowed_, other.borrowed_);
  default_.Swap(other.default_);
  if (default_.FormatPtr() == &other) default_.SetFormat(this);
  if (other.default_.FormatPtr() == this) other.default_.SetFormat(&other);
}

void FldFormat::ReleaseData() noexcept {
  if (owner_ != nullptr) owner_->OwnedFieldDataChanged();
  default_.Reset();
  if (data_ != nullptr && !borrowed_) data_->~FldFmtData();
  data_ = nullptr;
  borrowed_ = false;
  buffer_size_ = 0;
}

void* FldFormat::OwnBuffer(size_t size) {
  if (buffer_capacity_ < size) {
    const size_t units = (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    buffer_.reset(new std::max_align_t[units]);
    buffer_capacity_ = units * sizeof(std::max_align_t);
  }
  std::memset(static_cast<void*>(buffer_.get()), 0, size);
  buffer_size_ = size;
  return buffer_.get();
}

// --- resets and copies ----------------------------------------------------------------

template <class Build>
void FldFormat::ResetWith(FieldType type, void* data_place, void* value_place, Build&& build) {
  ReleaseData();
  void* place = data_place != nullptr ? data_place : OwnBuffer(FldFmtDataSize(type));
  data_ = build(place);
  default_.Init(*this, value_place, nullptr);
}

void FldFormat::Reset(StringView name, FieldType type, int flags, void* data_place, void* value_place) {
  ResetWith(type, data_place, value_place,
            [&](void* place) { return detail::ConstructFormatData(place, name, type, flags); });
}

void FldFormat::Reset(StringView name, FieldType type, StringView linked_table, int flags, void* data_place,
                      void* value_place) {
  if (type != ftLinkNTo1) {
    ReleaseData();
    detail::ThrowInvalidFormatType();
  }
  ResetWith(type, data_place, value_place,
            [&](void* place) { return new (place) LinkFormat(name, type, linked_table, flags); });
}

void FldFormat::Reset(StringView name, FieldType type, FieldDictionary&& dictionary, int flags, void* data_place,
                      void* value_place) {
  FieldDictionary taken(std::move(dictionary));
  if (type != ftFlags && type != ftEnum) {
    ReleaseData();
    detail::ThrowInvalidFormatType();
  }
  ResetWith(type, data_place, value_place,
            [&](void* place) { return new (place) DictionaryFormat(name, type, std::move(taken), flags); });
}

void FldFormat::Reset(StringView name, FieldType type, std::shared_ptr<const RecordFormat> nested, int flags,
                      void* data_place, void* value_place) {
  if (type != ftRecord && type != ftRecordSet) {
    ReleaseData();
    detail::ThrowInvalidFormatType();
  }
  ResetWith(type, data_place, value_place,
            [&](void* place) { return new (place) NestedFormat(name, type, std::move(nested), flags); });
}

void FldFormat::Reset(StringView name, FieldType type, std::shared_ptr<RecordFormat>&& nested, int flags,
                      void* data_place, void* value_place) {
  if (type != ftRecord && type != ftRecordSet) {
    ReleaseData();
    detail::ThrowInvalidFormatType();
  }
  std::shared_ptr<RecordFormat> own = nested;
  ResetWith(type, data_place, value_place,
            [&](void* place) { return new (place) NestedFormat(name, type, own, flags); });
}

void FldFormat::Reset(StringView name, FieldType type, const PrecisionSetter& precision, int flags,
                      void* data_place, void* value_place) {
  if (type != ftMoney && type != ftMoneyArray) {
    ReleaseData();
    detail::ThrowInvalidFormatType(true);
  }
  ResetWith(type, data_place, value_place,
            [&](void* place) { return new (place) DecimalFormat(name, type, precision.precision, flags); });
}

void FldFormat::CopyFrom(const IFldFormat& source, bool copy_data, void* data_place, bool copy_value,
                         void* value_place) {
  const auto& src = static_cast<const FldFormat&>(source);
  if (&src == this) return;
  ReleaseData();
  if (copy_data) {
    if (!IsValidFormatData(src.data_)) detail::ThrowInvalidFormatType();
    void* place = data_place != nullptr ? data_place : OwnBuffer(FldFmtDataSize(src.data_->Type()));
    data_ = detail::CopyFormatData(place, src.data_);
  } else {
    if (HasOwnData()) ThrowNoncopiable();
    data_ = src.data_;
    borrowed_ = true;
  }
  if (!src.default_.IsSet()) return;
  // A default that is not of the format's own type (SetByDefault) may not
  // fit a value place laid out for that type: it then gets its own storage.
  const FieldType default_type = src.default_.Type();
  const bool own_type = default_type == data_->Type();
  if (copy_value && value_place != nullptr && !FitsSlot(default_type, data_->Type())) value_place = nullptr;
  default_.InitFrom(src.default_, copy_value, value_place, own_type ? this : nullptr);
  if (copy_value && !own_type) default_.SetBareType(default_type);
}

void FldFormat::Clear() {
  if (data_ != nullptr) ReleaseData();
}

void FldFormat::ShareData(const IFldFormat& source) {
  const auto& src = static_cast<const FldFormat&>(source);
  if (&src == this) return;
  if (data_ != nullptr) {
    ReleaseData();
  } else if (HasOwnData()) {
    ThrowNoncopiable();
  }
  data_ = src.data_;
  borrowed_ = data_ != nullptr;
}

std::unique_ptr<IFldFormat> FldFormat::Clone(void* data_place, void* value_place) const {
  CheckInitialized();
  return std::make_unique<FldFormat>(nullptr, *this, true, data_place, true, value_place);
}

IFldFormat* FldFormat::CloneTo(void* place, void* data_place, void* value_place) const {
  CheckInitialized();
  auto* copy = new (place) FldFormat(nullptr);
  try {
    copy->CopyFrom(*this, true, data_place, true, value_place);
  } catch (...) {
    copy->~FldFormat();
    throw;
  }
  return copy;
}

void FldFormat::CheckInitialized() const {
  if (data_ == nullptr) ThrowNotInitialized();
}

void FldFormat::CheckNoOwnData() const {
  if (HasOwnData()) ThrowNoncopiable();
}

// --- name, type, flags ---------------------------------------------------------------------

const std::wstring& FldFormat::Name() const {
  CheckInitialized();
  return data_->Name();
}

void FldFormat::SetName(StringView name) {
  CheckInitialized();
  if (owner_ != nullptr) {
    owner_->RenameOwnedField(data_->Name(), name);
  } else {
    data_->SetName(name.to_string());
  }
}

void FldFormat::WriteName(StringView name) {
  CheckInitialized();
  data_->SetName(name.to_string());
}

FieldType FldFormat::Type() const {
  CheckInitialized();
  return data_->Type();
}

bool FldFormat::IsOneOf(std::initializer_list<FieldType> codes) const {
  const FieldType type = Type();
  for (FieldType code : codes) {
    if (code == type) return true;
  }
  return false;
}

const uint64_t& FldFormat::Flags() const {
  CheckInitialized();
  return data_->Flags();
}

uint64_t& FldFormat::Flags() {
  CheckInitialized();
  return data_->Flags();
}

bool FldFormat::Bit(uint32_t bit) const { return (Flags() & bit) != 0; }

void FldFormat::SetBit(uint32_t bit, bool on) {
  CheckInitialized();
  const uint64_t flags = data_->Flags();
  data_->SetFlags(on ? (flags | bit) : (flags & ~uint64_t{bit}));
}

void FldFormat::SetFlags(uint64_t flags) {
  CheckInitialized();
  data_->SetFlags(flags);
  RebuildDefault();
}

void FldFormat::SetFlag(unsigned bit, bool on) {
  CheckInitialized();
  if (bit < 32) SetBit(uint32_t{1} << bit, on);
  RebuildDefault();
}

bool FldFormat::TestFlag(unsigned bit) const { return bit < 32 && Bit(uint32_t{1} << bit); }

void FldFormat::RebuildDefault() {
  void* place = nullptr;
  if (default_.IsSet() && !default_.OwnsData() && !default_.Shares()) place = default_.Data();
  default_.Init(*this, place, nullptr);
}

bool FldFormat::Equal(const IFldFormat& other) const {
  CheckInitialized();
  other.CheckInitialized();
  const auto& theirs = static_cast<const FldFormat&>(other);
  return data_ == theirs.data_ || data_->IsEqual(*theirs.data_);
}

// --- default values ----------------------------------------------------------------------------

void FldFormat::SetByDefault(const IField& value, bool copy_value, void* value_place) {
  CheckInitialized();
  if (value_place == nullptr && default_.IsSet() && !default_.OwnsData() && !default_.Shares() &&
      FitsSlot(value.Type(), data_->Type())) {
    value_place = default_.Data();
  }
  default_.InitFrom(value, copy_value, value_place, nullptr);
  // A copied default of another type keeps its type as a bare code, never a
  // reference to the value's format, which need not outlive this one.
  if (copy_value && value.Type() != data_->Type()) default_.SetBareType(value.Type());
}

void FldFormat::InitByDefault(IField& target) const {
  CheckInitialized();
  const uint64_t flags = data_->Flags();
  const FieldType type = data_->Type();
  if (flags & foNOW_BY_DEFAULT) {
    if (type == ftDate) target.Assign(Date::Now());
    if (type == ftTime) target.Assign(Time::Now());
    if (type == ftDateTime) target.Assign(DateTime::Now());
    return;
  }
  if ((flags & foNEW_UUID_BY_DEFAULT) && type == ftUuid) {
    target.Assign(GenerateUUIDRandomDevice());
    return;
  }
  if (!default_.IsSet()) return;
  if (default_.IsNull() && target.IsNull()) return;
  // A target that already holds exactly the default (word and value) stays
  // as it is: assigning would change nothing but is refused for read-only
  // values.
  const FieldData* mine = default_.Data();
  const FieldData* theirs = target.Data();
  if (theirs != nullptr && mine->State() == theirs->State() && SameStorageClass(default_.Type(), target.Type()) &&
      mine->IsEqual(*theirs)) {
    return;
  }
  target.Assign(static_cast<const IField&>(default_));
}

bool FldFormat::HasDefaultValue() const {
  CheckInitialized();
  const uint64_t flags = data_->Flags();
  const FieldType type = data_->Type();
  if (flags & foNOW_BY_DEFAULT) return type == ftDate || type == ftTime || type == ftDateTime;
  if (flags & foNEW_UUID_BY_DEFAULT) return type == ftUuid;
  return default_.IsSet() && default_.IsNotNull();
}

std::unique_ptr<IField> FldFormat::CreateDefaultField(void* value_place) const {
  CheckInitialized();
  auto field = std::make_unique<Field>(*this, value_place, nullptr);
  InitByDefault(*field);
  return field;
}

// --- extra data --------------------------------------------------------------------------------

template <class D>
D& FldFormat::DataAs(FieldType a, FieldType b, bool traced) const {
  CheckInitialized();
  const FieldType type = data_->Type();
  if (type != a && type != b) detail::ThrowInvalidFormatType(traced);
  return static_cast<D&>(*data_);
}

const std::wstring& FldFormat::LinkedTable() const {
  return DataAs<LinkFormat>(ftLinkNTo1, ftLinkNTo1).LinkedTable();
}

void FldFormat::SetLinkedTable(StringView table) { DataAs<LinkFormat>(ftLinkNTo1, ftLinkNTo1).SetLinkedTable(table); }

std::shared_ptr<const RecordFormat> FldFormat::NestedRecFormat() const {
  return DataAs<NestedFormat>(ftRecord, ftRecordSet).Nested();
}

std::shared_ptr<RecordFormat> FldFormat::OwnNestedRecFormat() const {
  return DataAs<NestedFormat>(ftRecord, ftRecordSet).OwnNested();
}

const FieldDictionary& FldFormat::Dictionary() const {
  return DataAs<DictionaryFormat>(ftFlags, ftEnum).Dictionary();
}

void FldFormat::SetDictionary(FieldDictionary&& dictionary) {
  DataAs<DictionaryFormat>(ftFlags, ftEnum).Dictionary() = std::move(dictionary);
}

void FldFormat::AddToDictionary(int index, const std::wstring& name) {
  DataAs<DictionaryFormat>(ftFlags, ftEnum).Dictionary().Insert(std::make_pair(index, name));
}

const std::wstring& FldFormat::NameByIndex(int index) const {
  const FieldDictionary& dictionary = Dictionary();
  auto it = dictionary.FindByKey(index);
  if (it == dictionary.end()) {
    detail::ThrowError<ValueIsOutOfRangeException>(
        -1, vuri::Format(L"В поле \"%1%\" индексу \"%2%\" не соответствует ни одно имя из словаря "
                         L"флагов/перечисляемого.",
                         data_->Name(), index));
  }
  return it->second;
}

int FldFormat::IndexByName(const std::wstring& name) const {
  const FieldDictionary& dictionary = Dictionary();
  auto it = dictionary.FindByValue(name);
  if (it == dictionary.end()) {
    detail::ThrowError<ValueIsOutOfRangeException>(
        -1, vuri::Format(L"В поле \"%1%\" имени \"%2%\" не соответствует ни один индекс из словаря "
                         L"флагов/перечисляемого.",
                         data_->Name(), name));
  }
  return it->first;
}

bool FldFormat::HasIndex(int index) const {
  const FieldDictionary& dictionary = Dictionary();
  return dictionary.FindByKey(index) != dictionary.end();
}

bool FldFormat::HasName(const std::wstring& name) const {
  const FieldDictionary& dictionary = Dictionary();
  return dictionary.FindByValue(name) != dictionary.end();
}

void FldFormat::SetPrecision(int precision) {
  DecimalFormat& data = DataAs<DecimalFormat>(ftMoney, ftMoneyArray, true);
  if (default_.ContainsValue()) {
    if (data.Type() == ftMoney) {
      static_cast<FieldValue<Decimal>*>(default_.Data())->Ref().SetPrecision(precision,
                                                                              DecimalRounding::HalfAwayFromZero);
    } else {
      SetArrayDecimalPrecision(static_cast<FieldValue<OptArray<Decimal>>*>(default_.Data())->Ref(), precision);
    }
  }
  data.SetPrecision(precision);
}

int FldFormat::Precision() const { return DataAs<DecimalFormat>(ftMoney, ftMoneyArray, true).Precision(); }

// --- type questions ------------------------------------------------------------------------------

bool FldFormat::IsSimpleType() const {
  switch (Type()) {
    case ftBool:
    case ftInt8:
    case ftInt16:
    case ftInt32:
    case ftInt64:
    case ftFloat:
    case ftDouble:
    case ftString:
    case ftEnum:
      return true;
    default:
      return false;
  }
}

bool FldFormat::CanHoldInteger(long long v, int width) const {
  auto fits = [v](long long lo, long long hi) { return v >= lo && v <= hi; };
  switch (Type()) {
    case ftBool:
    case ftMoney:
    case ftString:
    case ftLinkNTo1:
    case ftInt64:
      return true;
    case ftInt8:
      return width == 0 || fits(-128, 127);
    case ftInt16:
      return width <= 1 || fits(-32768, 32767);
    case ftInt32:
      return width <= 2 || fits(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    case ftFloat:
      return width <= 1 || fits(-16777215, 16777215);
    case ftDouble:
      return width <= 2 || fits(-9007199254740990LL, 9007199254740990LL);
    case ftEnum:
      return v >= 0 && (width < 3 || v <= std::numeric_limits<int>::max());
    default:
      return false;
  }
}

bool FldFormat::CanHoldFloating(double v, bool is_double) const {
  const double t = std::trunc(v);
  auto within = [t](double lo, double hi) { return !std::isnan(t) && t >= lo && t <= hi; };
  switch (Type()) {
    case ftBool:
    case ftMoney:
    case ftString:
    case ftDouble:
      return true;
    case ftFloat:
      return !is_double || (!std::isnan(v) && v >= -3.4028234663852886e38 && v <= 3.4028234663852886e38);
    case ftInt8:
      return within(-127, 126);
    case ftInt16:
      return within(-32767, 32766);
    case ftInt32:
      return within(-2147483647.0, 2147483646.0);
    case ftEnum:
      return v >= 0 && within(-2147483647.0, 2147483646.0);
    case ftInt64:
    case ftLinkNTo1:
      return !std::isnan(t) && t > -9223372036854775808.0 && t < 9223372036854775807.0 &&
             t != -9223372036854775808.0;
    default:
      return false;
  }
}

bool FldFormat::CanHold(const wchar_t* text) const {
  try {
    if (!IsInitialized()) return false;
    std::unique_ptr<IField> field = CreateDefaultField(nullptr);
    field->From(text);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool FldFormat::IsCompatibleType(FieldType other) const {
  const FieldType type = Type();
  if (other == type) return true;
  auto in = [other](int lo, int hi) { return other >= lo && other <= hi; };
  switch (type) {
    case ftBool:
    case ftInt8:
    case ftInt16:
    case ftInt32:
    case ftInt64:
    case ftFloat:
    case ftDouble:
    case ftMoney:
    case ftEnum:
    case ftLinkNTo1:
      return in(1, 9) || other == ftEnum || other == ftLinkNTo1;
    case ftFlags:
      return other == ftUntyped || other == ftString || other == ftBoolArray;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeInterval:
      return in(15, 17) || other == ftTimeInterval;
    case ftBlob:
      return in(3, 6);
    case ftRecord:
      return other == ftUntyped || other == ftString;
    case ftInt64Array:
      return other == ftInt16Array || other == ftInt32Array;
    case ftInt32Array:
      return other == ftInt16Array;
    case ftBoolArray:
      return other == ftFlags;
    case ftObjectId:
      return in(1, 9) || other == ftString || other == ftEnum || other == ftLinkNTo1;
    default:
      return false;
  }
}

// --- creation functions ---------------------------------------------------------------------------

std::unique_ptr<IFldFormat> CreateFieldFormat() { return std::make_unique<FldFormat>(); }

std::unique_ptr<IFldFormat> CreateFieldFormat(const std::wstring& name, FieldType type, int flags, void* data_place,
                                              void* value_place) {
  return std::make_unique<FldFormat>(nullptr, StringView(name), type, flags, data_place, value_place);
}

std::unique_ptr<IFldFormat> CreateFieldFormat(const std::wstring& name, FieldType type,
                                              const std::wstring& linked_table, int flags, void* data_place,
                                              void* value_place) {
  auto format = std::make_unique<FldFormat>();
  format->Reset(StringView(name), type, StringView(linked_table), flags, data_place, value_place);
  return format;
}

std::unique_ptr<IFldFormat> CreateFieldFormat(const std::wstring& name, FieldType type, FieldDictionary dictionary,
                                              int flags, void* data_place, void* value_place) {
  auto format = std::make_unique<FldFormat>();
  format->Reset(StringView(name), type, std::move(dictionary), flags, data_place, value_place);
  return format;
}

std::unique_ptr<IFldFormat> CreateFieldFormat(const std::wstring& name, FieldType type,
                                              std::shared_ptr<const RecordFormat> nested, int flags,
                                              void* data_place, void* value_place) {
  auto format = std::make_unique<FldFormat>();
  format->Reset(StringView(name), type, std::move(nested), flags, data_place, value_place);
  return format;
}

std::unique_ptr<IFldFormat> CreateFieldFormat(const IFldFormat& source, bool copy_data, void* data_place,
                                              bool copy_value, void* value_place) {
  return std::make_unique<FldFormat>(nullptr, source, copy_data, data_place, copy_value, value_place);
}

size_t FieldFormatObjectSize() noexcept { return sizeof(FldFormat); }

IFldFormat* CreateFieldFormat(void* place) { return new (place) FldFormat(); }

IFldFormat* CreateFieldFormat(void* place, const wchar_t* name, FieldType type, int flags, void* data_place,
                              void* value_place) {
  return new (place) FldFormat(nullptr, name ? StringView(name) : StringView(), type, flags, data_place, value_place);
}

IFldFormat* CreateFieldFormat(void* place, const IFldFormat& source, bool copy_data, void* data_place,
                              bool copy_value, void* value_place) {
  return new (place) FldFormat(nullptr, source, copy_data, data_place, copy_value, value_place);
}

void DeleteFieldFormat(IFldFormat& format) { static_cast<FldFormat&>(format).~FldFormat(); }

}  // namespace vuri
