#pragma once

// The typed layer of vuri::IField (included by field.h): for each value type
// T the FieldType code that stands for it, and the member templates that
// check that code and reach the typed value object.
//
//   As<T>()        the value object as FieldValue<T>, after AssertType(code)
//   Ref<T>()       AssertHasValue, AssertType, the stored value by reference
//                  (the mutable form sets the changed mark)
//   To<T>()        a copy of the value as T, converting where the rules say
//   Optional<T>()  empty for a field without a value, else To<T>()
//   From(v)        the typed assignment for v's type; From(FieldValue<T>)
//                  assigns NULL when the source holds no value
//
// Integer fields of every width keep long long, floating fields double,
// integer-array fields OptArray<long long> and floating-array fields
// OptArray<double>; narrower types are produced on reading with a range
// check ("Выход за пределы допустимых значений!"). As<OptArray<short>> and
// As<OptArray<int>> are refused with FieldTypeMismatchException: no field
// keeps such an array.

#include <optional>
#include <type_traits>

#include <boost/optional.hpp>

namespace vuri {

class MixedArray;

namespace detail {

template <class T>
struct FieldCodeOf;
#define VURI_FIELD_CODE_(T, code) \
  template <>                     \
  struct FieldCodeOf<T> {         \
    static constexpr FieldType value = static_cast<FieldType>(code); \
  };
VURI_FIELD_CODE_(bool, 1)
VURI_FIELD_CODE_(long long, 6)
VURI_FIELD_CODE_(double, 8)
VURI_FIELD_CODE_(Decimal, 9)
VURI_FIELD_CODE_(std::wstring, 11)
VURI_FIELD_CODE_(TriFlags, 12)
VURI_FIELD_CODE_(FlagsMask, 13)
VURI_FIELD_CODE_(EnumInfo, 14)
VURI_FIELD_CODE_(Date, 15)
VURI_FIELD_CODE_(Time, 16)
VURI_FIELD_CODE_(DateTime, 17)
VURI_FIELD_CODE_(Binary, 18)
VURI_FIELD_CODE_(BlobInfo, 19)
VURI_FIELD_CODE_(LinkInfo, 23)
VURI_FIELD_CODE_(boost::uuids::uuid, 34)
VURI_FIELD_CODE_(std::shared_ptr<Record>, 20)
VURI_FIELD_CODE_(std::shared_ptr<RecordSet>, 21)
VURI_FIELD_CODE_(XmlInfo, 35)
VURI_FIELD_CODE_(OptArray<long long>, 36)
VURI_FIELD_CODE_(OptArray<std::wstring>, 37)
VURI_FIELD_CODE_(OptArray<short>, 38)
VURI_FIELD_CODE_(OptArray<int>, 39)
VURI_FIELD_CODE_(OptArray<bool>, 40)
VURI_FIELD_CODE_(OptArray<Decimal>, 41)
VURI_FIELD_CODE_(OptArray<boost::uuids::uuid>, 42)
VURI_FIELD_CODE_(OptArray<Date>, 43)
VURI_FIELD_CODE_(OptArray<Time>, 44)
VURI_FIELD_CODE_(OptArray<DateTime>, 45)
VURI_FIELD_CODE_(OptArray<float>, 46)
VURI_FIELD_CODE_(OptArray<double>, 47)
VURI_FIELD_CODE_(ObjectId, 48)
VURI_FIELD_CODE_(RpcFile, 51)
VURI_FIELD_CODE_(std::vector<dbi::ColumnSortParameters>, 52)
VURI_FIELD_CODE_(dbi::Navigation, 53)
VURI_FIELD_CODE_(AnyValue, 56)
VURI_FIELD_CODE_(TimeInterval, 57)
VURI_FIELD_CODE_(OptArray<TimeInterval>, 58)
VURI_FIELD_CODE_(dbi::NavigationResult, 59)
#undef VURI_FIELD_CODE_

// Throws vuri::Exception "Выход за пределы допустимых значений!" (not logged).
[[noreturn]] VURI_EXPORT void ThrowRangeError();
// Logs and throws FieldTypeMismatchException with the field's name, its
// type's and `expected`'s display names.
[[noreturn]] VURI_EXPORT void ThrowTypeMismatch(const IField& field, FieldType expected);

template <class N>
N NarrowChecked(long long v) {
  if (v < static_cast<long long>(std::numeric_limits<N>::min()) ||
      v > static_cast<long long>(std::numeric_limits<N>::max())) {
    ThrowRangeError();
  }
  return static_cast<N>(v);
}

// The typed assignment that From(value) calls for each value type.
template <class T>
void AssignTyped(IField& f, const T& v) {
  f.Assign(v);
}
inline void AssignTyped(IField& f, const std::wstring& v) { f.Assign(StringView(v)); }
inline void AssignTyped(IField& f, const XmlInfo& v) { f.Assign(StringView(static_cast<const std::wstring&>(v))); }
inline void AssignTyped(IField& f, const BlobInfo& v) { f.Assign(BlobInfo(v)); }

// Appending from an enumerator: the stored element and the check code of
// each base element type, and how a delivered item is unwrapped.
template <class B, class E, int C>
struct AppendTraitsOf {
  using Element = E;
  static constexpr FieldType kCode = static_cast<FieldType>(C);
  static E Convert(const B& v) { return E(v); }
};
template <class B>
struct AppendTraits;
template <>
struct AppendTraits<short> : AppendTraitsOf<short, long long, 36> {};
template <>
struct AppendTraits<int> : AppendTraitsOf<int, long long, 36> {};
template <>
struct AppendTraits<long long> : AppendTraitsOf<long long, long long, 36> {};
template <>
struct AppendTraits<float> : AppendTraitsOf<float, double, 47> {};
template <>
struct AppendTraits<double> : AppendTraitsOf<double, double, 47> {};
template <>
struct AppendTraits<std::wstring> : AppendTraitsOf<std::wstring, std::wstring, 37> {};
template <>
struct AppendTraits<StringView> : AppendTraitsOf<StringView, std::wstring, 37> {
  static std::wstring Convert(const StringView& v) { return v.to_string(); }
};
template <>
struct AppendTraits<bool> : AppendTraitsOf<bool, bool, 40> {};
template <>
struct AppendTraits<Decimal> : AppendTraitsOf<Decimal, Decimal, 41> {};
template <>
struct AppendTraits<boost::uuids::uuid> : AppendTraitsOf<boost::uuids::uuid, boost::uuids::uuid, 42> {};
template <>
struct AppendTraits<Date> : AppendTraitsOf<Date, Date, 43> {};
template <>
struct AppendTraits<Time> : AppendTraitsOf<Time, Time, 44> {};
template <>
struct AppendTraits<DateTime> : AppendTraitsOf<DateTime, DateTime, 45> {};
template <>
struct AppendTraits<TimeInterval> : AppendTraitsOf<TimeInterval, TimeInterval, 58> {};

template <class T>
struct AppendItem {
  using Base = T;
  static const T* Value(const T& item) { return &item; }
};
template <class B>
struct AppendItem<boost::optional<B>> {
  using Base = B;
  static const B* Value(const boost::optional<B>& item) { return item ? &*item : nullptr; }
};
template <class B>
struct AppendItem<std::optional<B>> {
  using Base = B;
  static const B* Value(const std::optional<B>& item) { return item ? &*item : nullptr; }
};

}  // namespace detail

template <class T>
FieldValue<T>& IField::As() {
  AssertType(detail::FieldCodeOf<T>::value);
  return static_cast<FieldValue<T>&>(*Data());
}
template <class T>
const FieldValue<T>& IField::As() const {
  AssertType(detail::FieldCodeOf<T>::value);
  return static_cast<const FieldValue<T>&>(*Data());
}
template <>
VURI_EXPORT FieldValue<OptArray<short>>& IField::As<OptArray<short>>();
template <>
VURI_EXPORT const FieldValue<OptArray<short>>& IField::As<OptArray<short>>() const;
template <>
VURI_EXPORT FieldValue<OptArray<int>>& IField::As<OptArray<int>>();
template <>
VURI_EXPORT const FieldValue<OptArray<int>>& IField::As<OptArray<int>>() const;
template <>
VURI_EXPORT FieldValue<OptArray<float>>& IField::As<OptArray<float>>();
template <>
VURI_EXPORT const FieldValue<OptArray<float>>& IField::As<OptArray<float>>() const;

template <class T>
T& IField::Ref() {
  AssertHasValue();
  return As<T>().Ref();
}
template <class T>
const T& IField::Ref() const {
  AssertHasValue();
  return As<T>().Ref();
}
// The record or record set that a field of type 20 or 21 holds (the
// mutable forms set the changed mark); a field without a value, or holding
// an empty pointer, throws FieldReadNullException.
template <>
VURI_EXPORT Record& IField::Ref<Record>();
template <>
VURI_EXPORT const Record& IField::Ref<Record>() const;
template <>
VURI_EXPORT RecordSet& IField::Ref<RecordSet>();
template <>
VURI_EXPORT const RecordSet& IField::Ref<RecordSet>() const;
template <>
VURI_EXPORT HashTable& IField::Ref<HashTable>();
template <>
VURI_EXPORT const HashTable& IField::Ref<HashTable>() const;

// The plain reader: AssertHasValue, AssertType with T's code, a copy.
template <class T>
struct IField::FldGetter {
  static T To(const IField& f) {
    f.AssertHasValue();
    return f.As<T>().Get();
  }
};
template <>
struct VURI_EXPORT IField::FldGetter<signed char> {
  static signed char To(const IField& f);
};
template <>
struct VURI_EXPORT IField::FldGetter<short> {
  static short To(const IField& f);
};
template <>
struct VURI_EXPORT IField::FldGetter<int> {
  static int To(const IField& f);
};
template <>
struct VURI_EXPORT IField::FldGetter<Decimal> {
  static Decimal To(const IField& f);
};
template <>
struct VURI_EXPORT IField::FldGetter<ObjectId> {
  static ObjectId To(const IField& f);
};
template <>
struct VURI_EXPORT IField::FldGetter<TriFlags> {
  static TriFlags To(const IField& f);
};
template <>
struct VURI_EXPORT IField::FldGetter<OptArray<bool>> {
  static OptArray<bool> To(const IField& f);
};
template <>
struct VURI_EXPORT IField::FldGetter<OptArray<float>> {
  static OptArray<float> To(const IField& f);
};
template <>
struct VURI_EXPORT IField::FldGetter<OptArray<short>> {
  static OptArray<short> To(const IField& f);
};
template <>
struct VURI_EXPORT IField::FldGetter<OptArray<int>> {
  static OptArray<int> To(const IField& f);
};

template <class T>
T IField::To() const {
  return FldGetter<T>::To(*this);
}
template <>
VURI_EXPORT long long IField::To<long long>() const;
template <>
VURI_EXPORT double IField::To<double>() const;
template <>
VURI_EXPORT float IField::To<float>() const;
template <>
VURI_EXPORT short IField::To<short>() const;
template <>
VURI_EXPORT int IField::To<int>() const;
template <>
VURI_EXPORT std::wstring IField::To<std::wstring>() const;
template <>
VURI_EXPORT std::vector<unsigned char> IField::To<std::vector<unsigned char>>() const;
template <>
VURI_EXPORT OptArray<short> IField::To<OptArray<short>>() const;
template <>
VURI_EXPORT OptArray<int> IField::To<OptArray<int>>() const;
template <>
VURI_EXPORT OptArray<long long> IField::To<OptArray<long long>>() const;
template <>
VURI_EXPORT OptArray<float> IField::To<OptArray<float>>() const;
template <>
VURI_EXPORT OptArray<double> IField::To<OptArray<double>>() const;
template <>
VURI_EXPORT HashTable IField::To<HashTable>() const;
// Copies of the nested record (its ordinary copy) and record set.
template <>
VURI_EXPORT Record IField::To<Record>() const;
template <>
VURI_EXPORT RecordSet IField::To<RecordSet>() const;
// Refused always: the pointer is read with Ref or FldGetter.
template <>
VURI_EXPORT std::shared_ptr<Record> IField::To<std::shared_ptr<Record>>() const;
template <>
VURI_EXPORT std::shared_ptr<RecordSet> IField::To<std::shared_ptr<RecordSet>>() const;

template <class T>
boost::optional<T> IField::Optional() const {
  boost::optional<T> result;
  if (!IsNull()) result.emplace(To<T>());
  return result;
}
template <>
inline boost::optional<long long> IField::Optional<long long>() const {
  return ParentId();
}

template <class T>
void IField::From(const FieldValue<T>& source) {
  if (source.IsReadable()) {
    detail::AssignTyped(*this, source.Ref());
  } else {
    AssignNull(false);
  }
}
template <class T>
void IField::From(const T& value) {
  detail::AssignTyped(*this, value);
}

template <class T>
void IField::AppendByEnumerator(IEnumerator<T>& items, std::optional<unsigned long> expected) {
  using Item = detail::AppendItem<T>;
  using Traits = detail::AppendTraits<typename Item::Base>;
  using E = typename Traits::Element;
  auto push = [](OptArray<E>& array, const T& item) {
    const typename Item::Base* value = Item::Value(item);
    if (value == nullptr) {
      array.push_back(boost::none);
    } else {
      array.push_back(Traits::Convert(*value));
    }
  };
  if (IsNull()) {
    OptArray<E> collected;
    if (expected && *expected != 0) collected.Items().reserve(*expected);
    while (items.MoveNext()) push(collected, items.GetCurrent());
    Assign(std::move(collected));
    return;
  }
  AssertHasValue();
  AssertType(Traits::kCode);
  OptArray<E>& stored = static_cast<FieldValue<OptArray<E>>*>(Data())->Ref();
  if (expected) stored.Items().reserve(stored.size() + *expected);
  while (items.MoveNext()) push(stored, items.GetCurrent());
}

}  // namespace vuri
