// Reading with conversion (the virtual readers of vuri::Field) and the typed
// layer's readers with their own rules (typed_access.h). Reading never
// changes the field; every conversion that cannot be made throws.

#include "base/fields/value_types.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "base/codecs/encoding.h"
#include "base/fields/field_exceptions.h"
#include "base/fields/field_factory.h"
#include "base/records/field_impl.h"
#include "base/records/fld_format_impl.h"
#include "base/records/flags_arrays.h"
#include "base/records/row_layout.h"
#include "base/strings/destringify.h"
#include "base/strings/format.h"
#include "base/values/hash_table.h"

namespace vuri {
namespace {

constexpr long long kReadMaxExactDouble = 9007199254740990LL;

[[noreturn]] void ThrowCast(const IField& f, FieldType type, FieldType target) {
  detail::ThrowError<InvalidCastFieldException>(
      -1, vuri::Format(L"Нельзя привести значение поля \"%1%\" с типом %2% к типу %3%", f.FieldName(),
                       FieldTypeName(type), FieldTypeName(target)));
}

FieldType ReaderType(const Field& f) {
  f.Guard();
  return f.TypeUnguarded();
}

// A floating value truncated toward zero, accepted in [lo, hi].
long long TruncateChecked(double v, double lo, double hi) {
  const double t = std::trunc(v);
  if (std::isnan(t) || t < lo || t > hi) detail::ThrowRangeError();
  return static_cast<long long>(t);
}

long long TruncateTo64Checked(double v) {
  const double t = std::trunc(v);
  if (std::isnan(t) || t < -9223372036854775808.0 || t >= 9223372036854775808.0) detail::ThrowRangeError();
  const long long r = static_cast<long long>(t);
  if (r == std::numeric_limits<long long>::min() || r == std::numeric_limits<long long>::max()) {
    detail::ThrowRangeError();
  }
  return r;
}

double ExactDouble(long long v) {
  if (v > kReadMaxExactDouble || v < -kReadMaxExactDouble) detail::ThrowRangeError();
  return static_cast<double>(v);
}

long long ObjectKey(const IField& f) {
  const ObjectId id = f.As<ObjectId>().Get();
  if (!id.Id()) {
    detail::ThrowError<FieldUndefinedException>(
        -1, vuri::Format(L"Ошибка! Попытка обратиться к неинициализированному атрибуту Key ключевого поля \"%1%\"",
                         f.FieldName()));
  }
  return *id.Id();
}

// The integer of an integer-like field (1, 3-6, 9, 14, 23, 48); false for
// other types.
bool IntegerOf(const IField& f, FieldType type, long long& out) {
  switch (type) {
    case ftBool:
      out = f.As<bool>().Get() ? 1 : 0;
      return true;
    case ftInt8:
    case ftInt16:
    case ftInt32:
    case ftInt64:
      out = f.As<long long>().Get();
      return true;
    case ftMoney:
      out = f.As<Decimal>().Get().ToInteger();
      return true;
    case ftEnum:
      out = static_cast<int>(f.As<EnumInfo>().Get());
      return true;
    case ftLinkNTo1:
      out = f.As<LinkInfo>().Get().Value();
      return true;
    case ftObjectId:
      out = ObjectKey(f);
      return true;
    default:
      return false;
  }
}

// ToInt64 of the types that are not kept as long long (below).
[[gnu::noinline]] long long ConvertToInt64(const Field& f, FieldType type);

// The narrow readers ToInt16 and ToInt32.
template <class N>
N ReadNarrow(const Field& f, FieldType target, double lo, double hi) {
  const FieldType type = ReaderType(f);
  if (type == ftFloat || type == ftDouble) return static_cast<N>(TruncateChecked(f.As<double>().Get(), lo, hi));
  if (type == ftString) {
    long long v = 0;
    try {
      v = detail::DeStringifyOrThrow<long long>(StringView(f.As<std::wstring>().Get()));
    } catch (const Exception&) {
      ThrowCast(f, type, target);
    }
    if (v < std::numeric_limits<N>::min() || v > std::numeric_limits<N>::max()) ThrowCast(f, type, target);
    return static_cast<N>(v);
  }
  long long v = 0;
  if (!IntegerOf(f, type, v)) ThrowCast(f, type, target);
  return detail::NarrowChecked<N>(v);
}

template <class N>
OptArray<N> ConvertIntegerArray(const OptArray<long long>& source, N (*convert)(long long)) {
  OptArray<N> out;
  out.Items().reserve(source.size());
  for (const auto& e : source) {
    if (e) {
      out.push_back(convert(*e));
    } else {
      out.push_back(boost::none);
    }
  }
  return out;
}

template <class N>
OptArray<N> ConvertFloatingArray(const OptArray<double>& source, N (*convert)(double)) {
  OptArray<N> out;
  out.Items().reserve(source.size());
  for (const auto& e : source) {
    if (e) {
      out.push_back(convert(*e));
    } else {
      out.push_back(boost::none);
    }
  }
  return out;
}

// The array readers: `from_int` for 36, 38, 39 and `from_double` for 46, 47.
template <class N>
OptArray<N> ReadArray(const Field& f, FieldType target, N (*from_int)(long long), N (*from_double)(double)) {
  const FieldType type = ReaderType(f);
  if (type == ftInt64Array || type == ftInt16Array || type == ftInt32Array) {
    return ConvertIntegerArray<N>(f.As<OptArray<long long>>().Ref(), from_int);
  }
  if (type == ftFloatArray || type == ftDoubleArray) {
    return ConvertFloatingArray<N>(f.As<OptArray<double>>().Ref(), from_double);
  }
  ThrowCast(f, type, target);
}

const OptArray<double>& StoredDoubles(const IField& f) {
  return static_cast<const FieldValue<OptArray<double>>*>(f.Data())->Ref();
}

}  // namespace

// --- the virtual readers -------------------------------------------------------------

short Field::ToInt16() const { return ReadNarrow<short>(*this, ftInt16, -32767.0, 32766.0); }

int Field::ToInt32() const { return ReadNarrow<int>(*this, ftInt32, -2147483647.0, 2147483646.0); }

namespace {

// The first word of every object of the integer value class (its table of
// operations): what every integer field's value object starts with. Null
// until the library's objects are made: reads before then take the general
// path.
const void* const kIntegerValueTable = detail::ValueTableOf(ftInt64, FieldValueSize(ftInt64));

// ToInt64 of every field the fast path below does not read.
[[gnu::noinline]] long long ReadInt64(const Field& f) {
  const FieldType type = ReaderType(f);
  if (type >= ftInt8 && type <= ftInt64) return static_cast<const FieldValue<long long>*>(f.Data())->Get();
  return ConvertToInt64(f, type);
}

}  // namespace

long long Field::ToInt64() const {
  // Integer values of every width are kept as long long, in objects of one
  // class (the only types that use it): a readable one is read with one
  // test of its first word and state word, on the value's own cache line.
  const FieldData* data = data_;
  if (data != nullptr && detail::ValueTable(data) == kIntegerValueTable && data->IsReadable()) {
    return static_cast<const FieldValue<long long>*>(data)->Get();
  }
  return ReadInt64(*this);
}

namespace {

// ToInt64 of the types that are not kept as long long.
long long ConvertToInt64(const Field& f, FieldType type) {
  if (type == ftFloat || type == ftDouble) return TruncateTo64Checked(f.As<double>().Get());
  if (type == ftString) {
    try {
      return detail::DeStringifyOrThrow<long long>(StringView(f.As<std::wstring>().Get()));
    } catch (const Exception&) {
      ThrowCast(f, type, ftInt64);
    }
  }
  long long v = 0;
  if (!IntegerOf(f, type, v)) ThrowCast(f, type, ftInt64);
  return v;
}

}  // namespace

double Field::ToDouble() const {
  const FieldType type = ReaderType(*this);
  switch (type) {
    case ftFloat:
    case ftDouble:
      return As<double>().Get();
    case ftMoney:
      return As<Decimal>().Get().ToDouble();
    case ftBool:
      return As<bool>().Get() ? 1.0 : 0.0;
    case ftEnum:
      return static_cast<int>(As<EnumInfo>().Get());
    case ftString:
      try {
        return detail::DeStringifyOrThrow<double>(StringView(As<std::wstring>().Get()));
      } catch (const Exception&) {
        ThrowCast(*this, type, ftDouble);
      }
    default:
      break;
  }
  long long v = 0;
  if (!IntegerOf(*this, type, v)) ThrowCast(*this, type, ftDouble);
  return ExactDouble(v);
}

OptArray<short> Field::ToInt16Array() const {
  return ReadArray<short>(
      *this, ftInt16Array, [](long long v) { return detail::NarrowChecked<short>(v); },
      [](double v) { return static_cast<short>(TruncateChecked(v, -32767.0, 32766.0)); });
}

OptArray<int> Field::ToInt32Array() const {
  return ReadArray<int>(
      *this, ftInt32Array, [](long long v) { return detail::NarrowChecked<int>(v); },
      [](double v) { return static_cast<int>(TruncateChecked(v, -2147483647.0, 2147483646.0)); });
}

OptArray<long long> Field::ToInt64Array() const {
  return ReadArray<long long>(
      *this, ftInt64Array, [](long long v) { return v; }, [](double v) { return TruncateTo64Checked(v); });
}

OptArray<float> Field::ToFloatArray() const {
  return ReadArray<float>(
      *this, ftFloatArray,
      [](long long v) {
        if (v > 16777215LL || v < -16777215LL) detail::ThrowRangeError();
        return static_cast<float>(v);
      },
      [](double v) {
        constexpr double kMax = 3.4028234663852886e38;
        if (std::isnan(v) || v < -kMax || v > kMax) detail::ThrowRangeError();
        return static_cast<float>(v);
      });
}

OptArray<double> Field::ToDoubleArray() const {
  return ReadArray<double>(
      *this, ftDoubleArray, [](long long v) { return ExactDouble(v); }, [](double v) { return v; });
}

std::wstring Field::ToString() const {
  const FieldType type = ReaderType(*this);
  if (type == ftFlags) {
    if (!data_->IsReadable()) return L"null";
    return As<TriFlags>().Ref().ToString(Format().Dictionary());
  }
  if (type == ftEnum) {
    if (!data_->IsReadable()) return L"null";
    return ToWString(static_cast<int>(As<EnumInfo>().Ref()));
  }
  return data_->ToString();
}

void Field::ToBytes(std::vector<unsigned char>& out) const { As<Binary>().Ref().WriteTo(out); }
const unsigned char* Field::BinaryData() const { return As<Binary>().Ref().DataPtr(); }
size_t Field::BinarySize() const { return As<Binary>().Ref().Size(); }

std::pair<int, std::string> Field::GetEncodedString() const {
  const std::wstring text = ToString();
  std::string bytes;
  StlContainerAllocator<std::string> out(bytes);
  EncodeString<static_cast<Encoding::Type>(3)>(out, text.data(), text.size(), ExceptionThrowPolicy());
  return {3, bytes};
}

// --- the typed layer -------------------------------------------------------------------

namespace {
[[noreturn]] void RefuseNarrowArrayView(const IField& f, FieldType code) {
  f.AssertType(code);
  detail::ThrowTypeMismatch(f, code == ftFloatArray ? ftDoubleArray : ftInt64Array);
}
}  // namespace

template <>
FieldValue<OptArray<short>>& IField::As<OptArray<short>>() {
  RefuseNarrowArrayView(*this, ftInt16Array);
}
template <>
const FieldValue<OptArray<short>>& IField::As<OptArray<short>>() const {
  RefuseNarrowArrayView(*this, ftInt16Array);
}
template <>
FieldValue<OptArray<int>>& IField::As<OptArray<int>>() {
  RefuseNarrowArrayView(*this, ftInt32Array);
}
template <>
const FieldValue<OptArray<int>>& IField::As<OptArray<int>>() const {
  RefuseNarrowArrayView(*this, ftInt32Array);
}
template <>
FieldValue<OptArray<float>>& IField::As<OptArray<float>>() {
  RefuseNarrowArrayView(*this, ftFloatArray);
}
template <>
const FieldValue<OptArray<float>>& IField::As<OptArray<float>>() const {
  RefuseNarrowArrayView(*this, ftFloatArray);
}

template <>
HashTable& IField::Ref<HashTable>() {
  AssertHasValue();
  return As<AnyValue>().Ref().ObjectRef();
}
template <>
const HashTable& IField::Ref<HashTable>() const {
  AssertHasValue();
  return As<AnyValue>().Ref().ObjectRef();
}

signed char IField::FldGetter<signed char>::To(const IField& f) {
  f.AssertHasValue();
  return detail::NarrowChecked<signed char>(f.As<long long>().Get());
}
short IField::FldGetter<short>::To(const IField& f) {
  f.AssertHasValue();
  return detail::NarrowChecked<short>(f.As<long long>().Get());
}
int IField::FldGetter<int>::To(const IField& f) {
  f.AssertHasValue();
  return detail::NarrowChecked<int>(f.As<long long>().Get());
}

Decimal IField::FldGetter<Decimal>::To(const IField& f) {
  f.AssertHasValue();
  Decimal d{Decimal::DecimalPrecision(-1)};
  switch (f.Type()) {
    case ftBool:
      d.From(static_cast<int64_t>(f.As<bool>().Get() ? 1 : 0), 0);
      return d;
    case ftInt8:
    case ftInt16:
    case ftInt32:
    case ftInt64:
      d.From(static_cast<int64_t>(f.As<long long>().Get()), 0);
      return d;
    case ftFloat:
    case ftDouble:
      d.From(f.As<double>().Get());
      return d;
    case ftString:
      d.From(f.As<std::wstring>().Get());
      return d;
    default:
      return f.As<Decimal>().Get();
  }
}

ObjectId IField::FldGetter<ObjectId>::To(const IField& f) {
  f.AssertHasValue();
  switch (f.Type()) {
    case ftInt8:
    case ftInt16:
    case ftInt32:
    case ftInt64:
      return ObjectId(f.As<long long>().Get());
    case ftString:
      return detail::DeStringifyOrThrow<ObjectId>(StringView(f.As<std::wstring>().Get()));
    default:
      return f.As<ObjectId>().Get();
  }
}

TriFlags IField::FldGetter<TriFlags>::To(const IField& f) {
  f.AssertHasValue();
  if (f.Type() == ftBoolArray) return TriFlags(f.As<OptArray<bool>>().Ref());
  return f.As<TriFlags>().Get();
}

OptArray<bool> IField::FldGetter<OptArray<bool>>::To(const IField& f) {
  f.AssertHasValue();
  if (f.Type() == ftFlags) return TriFlagsToArray(f.As<TriFlags>().Ref());
  return f.As<OptArray<bool>>().Get();
}

OptArray<float> IField::FldGetter<OptArray<float>>::To(const IField& f) {
  f.AssertHasValue();
  f.AssertType(ftFloatArray);
  return ConvertFloatingArray<float>(StoredDoubles(f), [](double v) { return static_cast<float>(v); });
}

OptArray<short> IField::FldGetter<OptArray<short>>::To(const IField& f) { return f.To<OptArray<short>>(); }
OptArray<int> IField::FldGetter<OptArray<int>>::To(const IField& f) { return f.To<OptArray<int>>(); }

template <>
long long IField::To<long long>() const {
  AssertHasValue();
  if (Type() == ftInt64) return As<long long>().Get();
  return ToInt64();
}
template <>
double IField::To<double>() const {
  AssertHasValue();
  if (Type() == ftDouble) return As<double>().Get();
  return ToDouble();
}
template <>
float IField::To<float>() const {
  return static_cast<float>(To<double>());
}
template <>
short IField::To<short>() const {
  AssertHasValue();
  const FieldType type = Type();
  if (type == ftInt16 || type == ftInt32 || type == ftInt64) return detail::NarrowChecked<short>(As<long long>().Get());
  return ToInt16();
}
template <>
int IField::To<int>() const {
  AssertHasValue();
  const FieldType type = Type();
  if (type == ftInt32 || type == ftInt64) return detail::NarrowChecked<int>(As<long long>().Get());
  return ToInt32();
}
template <>
std::wstring IField::To<std::wstring>() const {
  return ToString();
}
template <>
std::vector<unsigned char> IField::To<std::vector<unsigned char>>() const {
  std::vector<unsigned char> bytes;
  ToBytes(bytes);
  return bytes;
}
template <>
OptArray<short> IField::To<OptArray<short>>() const {
  AssertHasValue();
  AssertType(ftInt64Array);
  return ConvertIntegerArray<short>(static_cast<const FieldValue<OptArray<long long>>*>(Data())->Ref(),
                                    [](long long v) { return detail::NarrowChecked<short>(v); });
}
template <>
OptArray<int> IField::To<OptArray<int>>() const {
  AssertHasValue();
  AssertType(ftInt64Array);
  return ConvertIntegerArray<int>(static_cast<const FieldValue<OptArray<long long>>*>(Data())->Ref(),
                                  [](long long v) { return detail::NarrowChecked<int>(v); });
}
template <>
OptArray<long long> IField::To<OptArray<long long>>() const {
  AssertHasValue();
  if (Type() == ftInt64Array) return As<OptArray<long long>>().Get();
  return ToInt64Array();
}
template <>
OptArray<float> IField::To<OptArray<float>>() const {
  AssertHasValue();
  return ToFloatArray();
}
template <>
OptArray<double> IField::To<OptArray<double>>() const {
  AssertHasValue();
  if (Type() == ftDoubleArray) return As<OptArray<double>>().Get();
  return ToDoubleArray();
}
template <>
HashTable IField::To<HashTable>() const {
  AssertHasValue();
  return As<AnyValue>().Ref().AsObject();
}

boost::optional<long long> IField::ParentId() const {
  if (IsNull()) return boost::none;
  if (Type() == ftObjectId) {
    AssertHasValue();
    return As<ObjectId>().Get().Id();
  }
  return To<long long>();
}

namespace {

template <class E>
void AppendElements(IField& target, const IField& other, FieldType code) {
  target.AssertHasValue();
  target.AssertType(code);
  OptArray<E>& mine = target.As<OptArray<E>>().Ref();
  other.AssertHasValue();
  other.AssertType(code);
  const OptArray<E>& theirs = other.As<OptArray<E>>().Ref();
  const size_t count = theirs.size();
  mine.Items().reserve(mine.size() + count);
  for (size_t i = 0; i < count; ++i) mine.push_back(theirs[i]);
}

}  // namespace

void IField::Append(const IField& other) {
  if (other.IsNull()) return;
  if (IsNull()) {
    Assign(other);
    return;
  }
  switch (Type()) {
    case ftInt64Array:
    case ftInt16Array:
    case ftInt32Array:
      return AppendElements<long long>(*this, other, ftInt64Array);
    case ftStringArray:
      return AppendElements<std::wstring>(*this, other, ftStringArray);
    case ftBoolArray:
      return AppendElements<bool>(*this, other, ftBoolArray);
    case ftMoneyArray:
      return AppendElements<Decimal>(*this, other, ftMoneyArray);
    case ftUuidArray:
      return AppendElements<boost::uuids::uuid>(*this, other, ftUuidArray);
    case ftDateArray:
      return AppendElements<Date>(*this, other, ftDateArray);
    case ftTimeArray:
      return AppendElements<Time>(*this, other, ftTimeArray);
    case ftDateTimeArray:
      return AppendElements<DateTime>(*this, other, ftDateTimeArray);
    case ftFloatArray:
    case ftDoubleArray:
      return AppendElements<double>(*this, other, ftDoubleArray);
    case ftTimeIntervalArray:
      return AppendElements<TimeInterval>(*this, other, ftTimeIntervalArray);
    default:
      detail::ThrowError(vuri::Format(L"IField::Append is not supported for fields of type %1%",
                                      FieldTypeName(Type())));
  }
}

}  // namespace vuri
