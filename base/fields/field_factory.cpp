#include "base/fields/value_types.h"  // first: see the header

#include "base/fields/field_factory.h"

#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "base/fields/field_values.h"
#include "base/recordsets/navigation.h"
#include "base/recordsets/navigation_result.h"

namespace vuri {

// The navigation values are instantiated with the records, next to their
// own text and stream rules; this file only builds them.
extern template class FieldValue<dbi::Navigation>;
extern template class FieldValue<dbi::NavigationResult>;

namespace {

template <class T>
struct Tag {
  using type = T;
};

// Calls f(Tag<T>) for the value class of `type`; false when it has none.
template <class F>
bool VisitFieldClass(int32_t type, F&& f) {
  switch (type) {
    case ftUntyped: f(Tag<void*>()); return true;
    case ftBool: f(Tag<bool>()); return true;
    case ftInt8:
    case ftInt16:
    case ftInt32:
    case ftInt64: f(Tag<long long>()); return true;
    case ftFloat:
    case ftDouble: f(Tag<double>()); return true;
    case ftMoney: f(Tag<Decimal>()); return true;
    case ftString: f(Tag<std::wstring>()); return true;
    case ftFlags: f(Tag<TriFlags>()); return true;
    case ftFlagsMask: f(Tag<FlagsMask>()); return true;
    case ftEnum: f(Tag<EnumInfo>()); return true;
    case ftDate: f(Tag<Date>()); return true;
    case ftTime: f(Tag<Time>()); return true;
    case ftDateTime: f(Tag<DateTime>()); return true;
    case ftBinary: f(Tag<Binary>()); return true;
    case ftBlob: f(Tag<BlobInfo>()); return true;
    case ftRecord: f(Tag<std::shared_ptr<Record>>()); return true;
    case ftRecordSet: f(Tag<std::shared_ptr<RecordSet>>()); return true;
    case ftLinkNTo1: f(Tag<LinkInfo>()); return true;
    case ftUuid: f(Tag<boost::uuids::uuid>()); return true;
    case ftXml: f(Tag<XmlInfo>()); return true;
    case ftInt64Array:
    case ftInt16Array:
    case ftInt32Array: f(Tag<OptArray<long long>>()); return true;
    case ftStringArray: f(Tag<OptArray<std::wstring>>()); return true;
    case ftBoolArray: f(Tag<OptArray<bool>>()); return true;
    case ftMoneyArray: f(Tag<OptArray<Decimal>>()); return true;
    case ftUuidArray: f(Tag<OptArray<boost::uuids::uuid>>()); return true;
    case ftDateArray: f(Tag<OptArray<Date>>()); return true;
    case ftTimeArray: f(Tag<OptArray<Time>>()); return true;
    case ftDateTimeArray: f(Tag<OptArray<DateTime>>()); return true;
    case ftFloatArray:
    case ftDoubleArray: f(Tag<OptArray<double>>()); return true;
    case ftObjectId: f(Tag<ObjectId>()); return true;
    case ftRpcFile: f(Tag<RpcFile>()); return true;
    case ftSortingList: f(Tag<std::vector<dbi::ColumnSortParameters>>()); return true;
    case ftNavigation: f(Tag<dbi::Navigation>()); return true;
    case ftAnyValue: f(Tag<AnyValue>()); return true;
    case ftTimeInterval: f(Tag<TimeInterval>()); return true;
    case ftTimeIntervalArray: f(Tag<OptArray<TimeInterval>>()); return true;
    case ftNavigationResult: f(Tag<dbi::NavigationResult>()); return true;
    default: return false;
  }
}

// Code 59 is sized with the fallback of codes outside the table (stored
// formats rely on those sizes): its value has to fit there.
static_assert(sizeof(FieldValue<dbi::NavigationResult>) <= sizeof(FieldValue<void*>),
              "a navigation result value must fit the untyped value's storage");

const wchar_t kInvalidType[] = L"Неверный идентификатор типа поля!";

template <class T>
T DefaultValue() {
  return T();
}
template <>
Decimal DefaultValue() {
  return Decimal(Decimal::DecimalPrecision(2));
}

// A copy of `source`, which the caller knows to be a FieldValue<T>.
template <class T>
FieldData* CopySameAs(void* storage, const FieldData& source) {
  return new (storage) FieldValue<T>(static_cast<const FieldValue<T>&>(source));
}

// A copy of `source`, which must be a FieldValue<T>. The value classes are
// final: the exact type test is the cast's test, without its walk of the
// class hierarchy.
template <class T>
FieldData* CopyValueAs(void* storage, const FieldData& source) {
  if (typeid(source) != typeid(FieldValue<T>)) throw std::bad_cast();
  return CopySameAs<T>(storage, source);
}

template <class T>
FieldData* MakeNullAs(void* storage, bool read_only) {
  return new (storage) FieldValue<T>(read_only);
}

}  // namespace

size_t FieldValueSize(FieldType type) noexcept {
  size_t size = sizeof(FieldValue<void*>);
  if (type >= 1 && type <= 58) {
    VisitFieldClass(type, [&size](auto tag) { size = sizeof(FieldValue<typename decltype(tag)::type>); });
  }
  return size;
}

bool HasFieldValueClass(FieldType type) noexcept {
  return VisitFieldClass(type, [](auto) {});
}

FieldData* ConstructFieldData(void* storage, FieldType type, bool not_nullable, bool read_only,
                              const void* initial) {
  FieldData* result = nullptr;
  if (initial != nullptr) {
    const bool known = type != ftUntyped && VisitFieldClass(type, [&](auto tag) {
      using T = typename decltype(tag)::type;
      result = new (storage) FieldValue<T>(*static_cast<const T*>(initial), not_nullable, read_only);
    });
    if (!known) ThrowInvalidFieldType(kInvalidType);
    return result;
  }
  if (!not_nullable) return ConstructFieldDataNull(storage, type, read_only);
  const bool known = VisitFieldClass(type, [&](auto tag) {
    using T = typename decltype(tag)::type;
    if (type == ftUntyped || type == ftRecord || type == ftRecordSet) {
      result = new (storage) FieldValue<T>(true, read_only);
    } else {
      const T value = DefaultValue<T>();
      result = new (storage) FieldValue<T>(value, true, read_only);
    }
  });
  if (!known) ThrowInvalidFieldType(kInvalidType);
  return result;
}

FieldData* ConstructFieldDataNull(void* storage, FieldType type, bool read_only) {
  if (type == ftReserved54) return nullptr;
  FieldData* result = nullptr;
  if (!VisitFieldClass(type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        result = new (storage) FieldValue<T>(read_only);
      })) {
    ThrowInvalidFieldType(kInvalidType);
  }
  return result;
}

FieldData* ConstructFieldDataUndefined(void* storage, FieldType type, bool not_nullable, bool read_only) {
  FieldData* result = nullptr;
  if (!VisitFieldClass(type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        result = new (storage) FieldValue<T>(not_nullable, read_only);
      })) {
    ThrowInvalidFieldType(kInvalidType);
  }
  return result;
}

FieldData* CopyConstructFieldData(void* storage, FieldType type, const FieldData* source) {
  if (source == nullptr) {
    detail::ThrowError<UnexpectedNullArgumentException>(-1, L"Значение аргумента не должно быть NULL!");
  }
  FieldData* result = nullptr;
  if (!VisitFieldClass(type, [&](auto tag) {
        result = CopyValueAs<typename decltype(tag)::type>(storage, *source);
      })) {
    ThrowInvalidFieldType(kInvalidType);
  }
  return result;
}

FieldValueClass FieldValueClassOf(FieldType type) noexcept {
  FieldValueClass result;
  VisitFieldClass(type, [&result, type](auto tag) {
    using T = typename decltype(tag)::type;
    result.type = &typeid(FieldValue<T>);
    result.copy = &CopyValueAs<T>;
    result.copy_same = &CopySameAs<T>;
    if (type != ftReserved54) result.make_null = &MakeNullAs<T>;
    result.size = sizeof(FieldValue<T>);
    result.plain = std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value;
  });
  return result;
}

}  // namespace vuri
