// Typed assignment of vuri::Field: every source type, the field types that
// accept it, the conversion and the range checks. Each operation ends by
// handing a value of the field's own value class to the value object, whose
// write rules (read-only refusal of a null value, changed mark) apply.
// Every refusal happens before anything is stored.

#include "base/fields/value_types.h"

#include <cmath>
#include <cstring>
#include <cwctype>
#include <limits>
#include <typeinfo>

#include "base/codecs/encoding.h"
#include "base/datetime/date_time_format.h"
#include "base/fields/field_exceptions.h"
#include "base/log/error_log.h"
#include "base/records/column_assign.h"
#include "base/records/field_impl.h"
#include "base/records/flags_arrays.h"
#include "base/strings/format.h"
#include "base/values/hash_table.h"

namespace vuri {
namespace {

// The source's text and run-time type name for the refusal message.
template <class T>
std::wstring SourceTypeName() {
  const char* name = typeid(T).name();
  return std::wstring(name, name + std::strlen(name));
}

template <class T>
std::wstring SourceText(const T& v) {
  return ToWString(v);
}
std::wstring SourceText(const TimeInterval& v) { return v.ToString(); }

template <class E, class T>
[[noreturn]] void ThrowAssignRefused(const Field& f, const T& v) {
  const FieldType type = f.Type();
  detail::ThrowError<E>(-1, vuri::Format(L"Невозможно проинициализировать значением %1% типа %2% поле \"%3%\" с "
                                         L"типом данных %4%",
                                         SourceText(v), SourceTypeName<T>(), f.FieldName(), FieldTypeName(type)));
}

// The field's type for the conversion matrices: 0 for a format without data.
FieldType MatrixType(const Field& f) {
  f.Guard();
  return f.Type();
}

// R1: a floating value truncated to 64 bits, both extreme values refused.
long long TruncateTo64(double v) {
  const double t = std::trunc(v);
  if (std::isnan(t) || t < -9223372036854775808.0 || t >= 9223372036854775808.0) detail::ThrowRangeError();
  const long long r = static_cast<long long>(t);
  if (r == std::numeric_limits<long long>::min() || r == std::numeric_limits<long long>::max()) {
    detail::ThrowRangeError();
  }
  return r;
}

// R3: a floating value truncated for an enumeration.
int TruncateToEnum(double v) {
  const long long r = TruncateTo64(v);
  if (r < -2147483647LL || r > 2147483646LL) detail::ThrowRangeError();
  return static_cast<int>(r);
}

constexpr long long kMaxExactDouble = 9007199254740990LL;

void StoreEnum(Field& f, long long v) {
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) detail::ThrowRangeError();
  const int value = static_cast<int>(v);
  if (f.HasFormat()) {
    const FieldDictionary& dictionary = f.Format().Dictionary();
    if (dictionary.FindByKey(value) == dictionary.end()) {
      WarningMsg(L"Обнаружена запись в поле \"" + f.FieldName() + L"\" типа Enum значения \"" + ToWString(value) +
                 L"\", не входящего в формат");
    }
  }
  f.As<EnumInfo>().Set(EnumInfo(value));
}

void StoreMoney(Field& f, Decimal&& d) {
  if (f.HasFormat()) d.SetPrecision(f.Format().Precision(), DecimalRounding::HalfAwayFromZero);
  f.As<Decimal>().Set(std::move(d));
}

void StoreMoneyFromInteger(Field& f, long long v) {
  Decimal d{Decimal::DecimalPrecision(2)};
  d.From(static_cast<int64_t>(v), 0);
  StoreMoney(f, std::move(d));
}

void StoreMoneyFromDouble(Field& f, double v) {
  Decimal d{Decimal::DecimalPrecision(f.HasFormat() ? f.Format().Precision() : -1)};
  d.From(v);
  StoreMoney(f, std::move(d));
}

// The value object of a field whose type the caller has just matched (the
// typed accessor would read the type again to check it).
template <class T>
FieldValue<T>& MatchedValue(Field& f) {
  return static_cast<FieldValue<T>&>(*f.Data());
}

// The integer column of the matrix (signed char, short, int, long long).
template <class T>
void AssignInteger(Field& f, T source) {
  const long long v = source;
  switch (MatrixType(f)) {
    case ftBool:
      MatchedValue<bool>(f).Set(v != 0);
      return;
    case ftInt8:
    case ftInt16:
    case ftInt32:
    case ftInt64:
      MatchedValue<long long>(f).Set(v);
      return;
    case ftFloat:
    case ftDouble:
      if (std::is_same<T, long long>::value && (v > kMaxExactDouble || v < -kMaxExactDouble)) {
        detail::ThrowRangeError();
      }
      MatchedValue<double>(f).Set(static_cast<double>(v));
      return;
    case ftMoney:
      StoreMoneyFromInteger(f, v);
      return;
    case ftString:
      MatchedValue<std::wstring>(f).Set(ToWString(v));
      return;
    case ftEnum:
      StoreEnum(f, v);
      return;
    case ftLinkNTo1:
      MatchedValue<LinkInfo>(f).Set(LinkInfo(v));
      return;
    case ftObjectId:
      MatchedValue<ObjectId>(f).Set(ObjectId(v));
      return;
    case ftAnyValue:
      MatchedValue<AnyValue>(f).Set(AnyValue(v));
      return;
    default:
      ThrowAssignRefused<InvalidFieldTypeException>(f, source);
  }
}

template <class T>
void AssignFloating(Field& f, T source) {
  const double v = source;
  switch (MatrixType(f)) {
    case ftInt8:
    case ftInt16:
    case ftInt32:
    case ftInt64:
      MatchedValue<long long>(f).Set(TruncateTo64(v));
      return;
    case ftFloat:
    case ftDouble:
      MatchedValue<double>(f).Set(v);
      return;
    case ftMoney:
      StoreMoneyFromDouble(f, v);
      return;
    case ftString:
      MatchedValue<std::wstring>(f).Set(ToWString(v));
      return;
    case ftEnum:
      StoreEnum(f, TruncateToEnum(v));
      return;
    case ftLinkNTo1:
      MatchedValue<LinkInfo>(f).Set(LinkInfo(TruncateTo64(v)));
      return;
    case ftObjectId:
      MatchedValue<ObjectId>(f).Set(ObjectId(TruncateTo64(v)));
      return;
    case ftAnyValue:
      MatchedValue<AnyValue>(f).Set(AnyValue(v));
      return;
    default:
      ThrowAssignRefused<InvalidFieldTypeException>(f, source);
  }
}

// Leading white space, an optional sign, decimal digits. `used` is the count
// of characters up to the end of the digits (0 without digits); `overflow`
// is set when the digits leave the 64-bit range.
long long ParseEnumNumber(const StringView& text, size_t& used, bool& overflow) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
  bool negative = false;
  if (i < n && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  unsigned long long magnitude = 0;
  const size_t first_digit = i;
  overflow = false;
  const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  for (; i < n && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - L'0');
    if (magnitude > (limit - digit) / 10) overflow = true;
    if (!overflow) magnitude = magnitude * 10 + digit;
  }
  used = i == first_digit ? 0 : i;
  if (overflow) return 0;
  return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

template <class Src, class Dst>
OptArray<Dst> Widened(const OptArray<Src>& source) {
  OptArray<Dst> out;
  out.Items().reserve(source.size());
  for (const auto& e : source) {
    if (e) {
      out.push_back(static_cast<Dst>(*e));
    } else {
      out.push_back(boost::none);
    }
  }
  return out;
}

template <class E>
OptArray<E> ParsedElements(const OptArray<std::wstring>& source) {
  OptArray<E> out;
  out.Items().reserve(source.size());
  for (const auto& e : source) {
    if (e) {
      out.push_back(detail::DeStringifyOrThrow<E>(StringView(*e)));
    } else {
      out.push_back(boost::none);
    }
  }
  return out;
}

}  // namespace

// --- null and undefined -------------------------------------------------------------

void Field::AssignNull(bool) {
  Guard();
  AssertNullable();
  data_->SetNullChecked();
}

// --- numbers -----------------------------------------------------------------------

void Field::Assign(bool v) {
  switch (MatrixType(*this)) {
    case ftBool:
      MatchedValue<bool>(*this).Set(v);
      return;
    case ftInt8:
    case ftInt16:
    case ftInt32:
    case ftInt64:
      MatchedValue<long long>(*this).Set(v ? 1 : 0);
      return;
    case ftString:
      MatchedValue<std::wstring>(*this).Set(std::wstring(v ? L"true" : L"false"));
      return;
    case ftEnum:
      StoreEnum(*this, v ? 1 : 0);
      return;
    case ftLinkNTo1:
      MatchedValue<LinkInfo>(*this).Set(LinkInfo(v ? 1 : 0));
      return;
    case ftObjectId:
      MatchedValue<ObjectId>(*this).Set(ObjectId(v ? 1LL : 0LL));
      return;
    case ftAnyValue:
      MatchedValue<AnyValue>(*this).Set(AnyValue(v));
      return;
    default:
      ThrowAssignRefused<InvalidFieldTypeException>(*this, v);
  }
}

void Field::Assign(signed char v) { AssignInteger(*this, v); }
void Field::Assign(short v) { AssignInteger(*this, v); }
void Field::Assign(int v) { AssignInteger(*this, v); }
void Field::Assign(long long v) { AssignInteger(*this, v); }
void Field::Assign(float v) { AssignFloating(*this, v); }
void Field::Assign(double v) { AssignFloating(*this, v); }

// --- text ----------------------------------------------------------------------------

void Field::Assign(StringView text) {
  Guard();
  const IFldFormat* format = FormatPtr();
  const FieldType type = (format != nullptr && !format->IsInitialized()) ? ftUntyped : Type();
  if (type == ftEnum) {
    size_t used = 0;
    bool overflow = false;
    const long long number = ParseEnumNumber(text, used, overflow);
    if (used == text.size()) {
      if (overflow) detail::ThrowRangeError();
      Assign(number);
      return;
    }
    Assign(Format().IndexByName(text.to_string()));
    return;
  }
  if (type == ftFlags) {
    FieldValue<TriFlags>& value = As<TriFlags>();
    TriFlags parsed;
    parsed.FromString(text.to_string(), Format().Dictionary());
    data_->BeginWrite();
    value.Set(parsed);
    return;
  }
  data_->FromString(text);
}

void Field::AssignText8(const char* text, size_t length) { AssignCp1251Text(text, length); }

void Field::AssignCp1251Text(const char* text, size_t length) {
  Guard();
  if (length == static_cast<size_t>(-1)) length = text != nullptr ? std::strlen(text) : 0;
  if (Type() == ftBinary) {
    FieldValue<Binary>& value = As<Binary>();
    Binary bytes;
    bytes.ReadFrom(text, static_cast<unsigned long>(length));
    data_->BeginWrite();
    value.Set(bytes);
    return;
  }
  std::wstring wide;
  StlContainerAllocator<std::wstring> out(wide);
  DecodeString<static_cast<Encoding::Type>(1)>(out, text, length, ExceptionThrowPolicy());
  Assign(StringView(wide));
}

// --- other scalars -----------------------------------------------------------------------

void Field::Assign(const EnumInfo& v) {
  if (MatrixType(*this) == ftEnum) {
    StoreEnum(*this, static_cast<int>(v));
    return;
  }
  Assign(static_cast<int>(v));
}

void Field::Assign(const TriFlags& v) {
  if (MatrixType(*this) == ftBoolArray) {
    As<OptArray<bool>>().Set(TriFlagsToArray(v));
    return;
  }
  As<TriFlags>().Set(v);
}

void Field::Assign(const FlagsMask& v) { As<FlagsMask>().Set(v); }

void Field::Assign(const Date& v) {
  switch (MatrixType(*this)) {
    case ftDate:
      As<Date>().Set(v);
      return;
    case ftDateTime:
      As<DateTime>().Set(DateTime(v, Time()));
      return;
    default:
      ThrowAssignRefused<InvalidCastFieldException>(*this, v);
  }
}

void Field::Assign(const Time& v) {
  switch (MatrixType(*this)) {
    case ftTime:
      As<Time>().Set(v);
      return;
    case ftDateTime:
      As<DateTime>().Set(DateTime(Date(), v));
      return;
    case ftTimeInterval:
      As<TimeInterval>().Set(TimeInterval(v));
      return;
    default:
      ThrowAssignRefused<InvalidCastFieldException>(*this, v);
  }
}

void Field::Assign(const DateTime& v) {
  switch (MatrixType(*this)) {
    case ftDateTime:
      As<DateTime>().Set(v);
      return;
    case ftDate:
      As<Date>().Set(v.Date());
      return;
    case ftTime:
      As<Time>().Set(v.Time());
      return;
    case ftTimeInterval:
      As<TimeInterval>().Set(TimeInterval(v.Time()));
      return;
    case ftString:
      As<std::wstring>().Set(v.ToString());
      return;
    default:
      ThrowAssignRefused<InvalidCastFieldException>(*this, v);
  }
}

void Field::Assign(const TimeInterval& v) {
  switch (MatrixType(*this)) {
    case ftTimeInterval:
      As<TimeInterval>().Set(v);
      return;
    case ftString:
      As<std::wstring>().Set(v.ToString());
      return;
    default:
      ThrowAssignRefused<InvalidCastFieldException>(*this, v);
  }
}

void Field::Assign(const Decimal& v) {
  FieldValue<Decimal>& value = As<Decimal>();
  Decimal copy(v);
  if (HasFormat()) copy.SetPrecision(Format().Precision(), DecimalRounding::HalfAwayFromZero);
  value.Set(std::move(copy));
}

void Field::Assign(const boost::uuids::uuid& v) { As<boost::uuids::uuid>().Set(v); }
void Field::Assign(const LinkInfo& v) { As<LinkInfo>().Set(v); }
void Field::Assign(const ObjectId& v) { As<ObjectId>().Set(v); }
void Field::Assign(BlobInfo&& v) { As<BlobInfo>().Set(std::move(v)); }
void Field::Assign(const Binary& v) { As<Binary>().Set(v); }
void Field::Assign(const AnyValue& v) { As<AnyValue>().Set(v); }
void Field::Assign(const HashTable& v) {
  FieldValue<AnyValue>& value = As<AnyValue>();
  value.Set(AnyValue(v));
}
void Field::Assign(const std::vector<dbi::ColumnSortParameters>& v) {
  As<std::vector<dbi::ColumnSortParameters>>().Set(v);
}

// --- one column of rows (column_assign.h) -------------------------------------------------

namespace detail {

void AssignColumnPlainText(Field& field, StringView text) {
  field.Guard();
  field.Data()->FromString(text);
}

}  // namespace detail

// --- another field ----------------------------------------------------------------------------

void Field::Assign(const IField& other) {
  const FieldType source = other.Type();
  Guard();
  const IFldFormat* format = FormatPtr();
  const FieldType mine = (format != nullptr && !format->IsInitialized()) ? ftUntyped : Type();
  if (source == mine) {
    data_->Assign(*other.Data());
    if (format != nullptr && ContainsValue()) {
      if (mine == ftMoney) {
        static_cast<FieldValue<Decimal>*>(data_)->Ref().SetPrecision(format->Precision(),
                                                                      DecimalRounding::HalfAwayFromZero);
      } else if (mine == ftMoneyArray) {
        SetArrayDecimalPrecision(static_cast<FieldValue<OptArray<Decimal>>*>(data_)->Ref(), format->Precision());
      }
    }
    return;
  }
  switch (source) {
    case ftBool:
      return From(other.As<bool>());
    case ftInt8:
    case ftInt16:
    case ftInt32:
    case ftInt64:
      return From(other.As<long long>());
    case ftFloat:
    case ftDouble:
      return From(other.As<double>());
    case ftMoney:
      return From(other.As<Decimal>());
    case ftString:
      return From(other.As<std::wstring>());
    case ftEnum:
      return From(other.As<EnumInfo>());
    case ftDate:
      return From(other.As<Date>());
    case ftTime:
      return From(other.As<Time>());
    case ftDateTime:
      return From(other.As<DateTime>());
    case ftLinkNTo1:
    case ftObjectId:
      if (other.IsNull()) return AssignNull(false);
      return Assign(other.To<long long>());
    case ftInt64Array:
    case ftInt16Array:
    case ftInt32Array:
      return From(other.As<OptArray<long long>>());
    case ftStringArray:
      return From(other.As<OptArray<std::wstring>>());
    case ftBoolArray:
      return From(other.As<OptArray<bool>>());
    case ftMoneyArray:
      return From(other.As<OptArray<Decimal>>());
    case ftUuidArray:
      return From(other.As<OptArray<boost::uuids::uuid>>());
    case ftDateArray:
      return From(other.As<OptArray<Date>>());
    case ftTimeArray:
      return From(other.As<OptArray<Time>>());
    case ftDateTimeArray:
      return From(other.As<OptArray<DateTime>>());
    case ftFloatArray:
    case ftDoubleArray:
      return From(other.As<OptArray<double>>());
    case ftTimeInterval:
      return From(other.As<TimeInterval>());
    case ftTimeIntervalArray:
      return From(other.As<OptArray<TimeInterval>>());
    default:
      detail::ThrowError<InvalidCastFieldException>(
          -1, vuri::Format(L"Невозможно задать значение полю \"%1%\" с типом %2% значением поля \"%3%\" с типом %4%",
                           FieldName(), FieldTypeName(mine), other.FieldName(), FieldTypeName(source)));
  }
}

// --- arrays -----------------------------------------------------------------------------------

void Field::Assign(const OptArray<bool>& v) {
  if (MatrixType(*this) == ftFlags) return Assign(TriFlags(v));
  As<OptArray<bool>>().Set(v);
}
void Field::Assign(OptArray<bool>&& v) {
  const FieldType type = MatrixType(*this);
  if (type == ftFlags) return Assign(TriFlags(v));
  FieldValue<OptArray<bool>>& value = As<OptArray<bool>>();
  value.Set(std::move(v));
}

namespace {

// Own element types: the copying form, and the moving form that moves only
// into a field of exactly `exact`.
template <class E>
void StoreArray(Field& f, const OptArray<E>& v) {
  f.As<OptArray<E>>().Set(v);
}
template <class E>
void StoreArray(Field& f, OptArray<E>&& v, FieldType exact) {
  FieldValue<OptArray<E>>& value = f.As<OptArray<E>>();
  if (f.Type() == exact) {
    value.Set(std::move(v));
  } else {
    value.Set(static_cast<const OptArray<E>&>(v));
  }
}

OptArray<Decimal> WithFormatPrecision(const Field& f, OptArray<Decimal> v) {
  if (f.HasFormat()) SetArrayDecimalPrecision(v, f.Format().Precision());
  return v;
}

}  // namespace

void Field::Assign(const OptArray<boost::uuids::uuid>& v) { StoreArray(*this, v); }
void Field::Assign(OptArray<boost::uuids::uuid>&& v) { StoreArray(*this, std::move(v), ftUuidArray); }
void Field::Assign(const OptArray<short>& v) { As<OptArray<long long>>().Set(Widened<short, long long>(v)); }
void Field::Assign(const OptArray<int>& v) { As<OptArray<long long>>().Set(Widened<int, long long>(v)); }
void Field::Assign(const OptArray<long long>& v) { StoreArray(*this, v); }
void Field::Assign(OptArray<long long>&& v) { StoreArray(*this, std::move(v), ftInt64Array); }
void Field::Assign(const OptArray<float>& v) { As<OptArray<double>>().Set(Widened<float, double>(v)); }
void Field::Assign(const OptArray<double>& v) { StoreArray(*this, v); }
void Field::Assign(OptArray<double>&& v) { StoreArray(*this, std::move(v), ftDoubleArray); }
void Field::Assign(const OptArray<Decimal>& v) {
  FieldValue<OptArray<Decimal>>& value = As<OptArray<Decimal>>();
  value.Set(WithFormatPrecision(*this, v));
}
void Field::Assign(OptArray<Decimal>&& v) {
  FieldValue<OptArray<Decimal>>& value = As<OptArray<Decimal>>();
  value.Set(WithFormatPrecision(*this, std::move(v)));
}
void Field::Assign(const OptArray<Date>& v) { StoreArray(*this, v); }
void Field::Assign(OptArray<Date>&& v) { StoreArray(*this, std::move(v), ftDateArray); }
void Field::Assign(const OptArray<Time>& v) { StoreArray(*this, v); }
void Field::Assign(OptArray<Time>&& v) { StoreArray(*this, std::move(v), ftTimeArray); }
void Field::Assign(const OptArray<DateTime>& v) { StoreArray(*this, v); }
void Field::Assign(OptArray<DateTime>&& v) { StoreArray(*this, std::move(v), ftDateTimeArray); }
void Field::Assign(const OptArray<TimeInterval>& v) { StoreArray(*this, v); }
void Field::Assign(OptArray<TimeInterval>&& v) { StoreArray(*this, std::move(v), ftTimeIntervalArray); }

void Field::Assign(const OptArray<std::wstring>& v) {
  switch (MatrixType(*this)) {
    case ftInt64Array:
    case ftInt16Array:
    case ftInt32Array:
      As<OptArray<long long>>().Set(ParsedElements<long long>(v));
      return;
    case ftBoolArray:
      As<OptArray<bool>>().Set(ParsedElements<bool>(v));
      return;
    case ftFloatArray:
    case ftDoubleArray:
      As<OptArray<double>>().Set(ParsedElements<double>(v));
      return;
    default:
      StoreArray(*this, v);
  }
}
void Field::Assign(OptArray<std::wstring>&& v) {
  if (MatrixType(*this) != ftStringArray) return Assign(static_cast<const OptArray<std::wstring>&>(v));
  StoreArray(*this, std::move(v), ftStringArray);
}

// --- streams and bytes ---------------------------------------------------------------------------

void Field::ReadFrom(std::istream& in) {
  Guard();
  data_->ReadFrom(in);
}

void Field::ReadFrom(std::wistream& in) {
  Guard();
  data_->ReadFrom(in);
}

void Field::ReadBinary(std::istream& in, size_t count) {
  FieldValue<Binary>& value = As<Binary>();
  Binary bytes;
  bytes.ReadFrom(in, static_cast<unsigned long>(count));
  value.Set(bytes);
}

void Field::AssignBytes(const std::vector<unsigned char>& bytes) {
  FieldValue<Binary>& value = As<Binary>();
  Binary copy;
  copy.ReadFrom(bytes);
  value.Set(copy);
}

void Field::SortArray(bool unique) {
  if (data_ != nullptr) data_->Sort(unique);
}

int64_t Field::WriteTo(std::ostream& out) const {
  Guard();
  return data_->WriteTo(out);
}

}  // namespace vuri
