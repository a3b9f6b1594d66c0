// The 40 value converters: a table or an array of dynamic values out of a
// dynamic value and back, a dynamic value out of a table or an array and
// back, and an integer array of one width out of one of another width and
// back; each plain and behind boost::optional, std::unique_ptr and
// std::shared_ptr. A converter never changes the wrapper.

#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include <boost/optional.hpp>

#include "base/codecs/exception.h"
#include "base/values/any_value.h"
#include "base/values/converter_registrations.h"
#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"
#include "base/values/opt_array.h"

namespace vuri {
namespace {

using detail::AbstractDynamicConverter;
using detail::DynamicConverterFactory;
using detail::DynamicConverterRegistry;
using detail::IParam;

// The holder's value as `Source`, or null.
template <class Source>
Source* SourceOf(IParam& param) {
  return static_cast<Source*>(param.TryCastTo(TypeIndex::Of<Source>()));
}

// Wrapper policies: presence, access, in-place creation of an empty value,
// assignment of a new value, reset. The pointer policies assign a new object
// (a unique pointer destroys the one it owned; a shared pointer lets other
// owners keep the old one).
template <class T>
struct OptionalHelper {
  using Wrapped = T;
  using Type = boost::optional<T>;
  static bool Has(const Type& w) { return static_cast<bool>(w); }
  static T& Get(Type& w) { return *w; }
  static const T& Get(const Type& w) { return *w; }
  static void Create(Type& w) { w.emplace(); }
  static void Assign(Type& w, T value) { w = std::move(value); }
  static void Reset(Type& w) { w = boost::none; }
};

template <class T>
struct UniquePtrHelper {
  using Wrapped = T;
  using Type = std::unique_ptr<T>;
  static bool Has(const Type& w) { return static_cast<bool>(w); }
  static T& Get(const Type& w) { return *w; }
  static void Create(Type& w) { w = std::make_unique<T>(); }
  static void Assign(Type& w, T value) { w = std::make_unique<T>(std::move(value)); }
  static void Reset(Type& w) { w.reset(); }
};

template <class T>
struct SharedPtrHelper {
  using Wrapped = T;
  using Type = std::shared_ptr<T>;
  static bool Has(const Type& w) { return static_cast<bool>(w); }
  static T& Get(const Type& w) { return *w; }
  static void Create(Type& w) { w = std::make_shared<T>(); }
  static void Assign(Type& w, T value) { w = std::make_shared<T>(std::move(value)); }
  static void Reset(Type& w) { w.reset(); }
};

// How a dynamic value holds a container: through ObjectRef for a table,
// ArrayRef for an array ("Variant type mismatch" for another kind).
template <class Container>
struct ContainerAccess;

template <>
struct ContainerAccess<HashTable> {
  static HashTable& Of(AnyValue& v) { return v.ObjectRef(); }
  static const HashTable& Of(const AnyValue& v) { return v.ObjectRef(); }
};

template <>
struct ContainerAccess<MixedArray> {
  static MixedArray& Of(AnyValue& v) { return v.ArrayRef(); }
  static const MixedArray& Of(const AnyValue& v) { return v.ArrayRef(); }
};

// A: the container out of a dynamic value; the method works on the container
// inside the holder's own value, so nothing is written back. A result
// starts from a new empty container.
template <class Container>
class ContainerFromValueConverter final : public AbstractDynamicConverter {
 public:
  void WriteBack(IParam&) override {}
  void* GetConverted(IParam& param, bool forResult) override {
    AnyValue* source = SourceOf<AnyValue>(param);
    if (!source) return nullptr;
    if (forResult) *source = Container();
    return &ContainerAccess<Container>::Of(*source);
  }
};
using HashTableConverter = ContainerFromValueConverter<HashTable>;
using MixedArrayConverter = ContainerFromValueConverter<MixedArray>;

// A, wrapped: the storage receives a copy of the wrapped value's container;
// write-back gives the source a new dynamic value holding the storage's
// container, or resets it when the storage is empty.
template <template <class> class H, class Container>
class ContainerFromValueWrapperConverter final : public AbstractDynamicConverter {
  using SourceH = H<AnyValue>;
  using TargetH = H<Container>;

 public:
  void* GetConverted(IParam& param, bool forResult) override {
    auto* source = SourceOf<typename SourceH::Type>(param);
    if (!source) return nullptr;
    if (SourceH::Has(*source)) {
      AnyValue& value = SourceH::Get(*source);
      if (forResult) value = Container();
      TargetH::Assign(storage_, ContainerAccess<Container>::Of(value));
    }
    return &storage_;
  }
  void WriteBack(IParam& param) override {
    auto* source = SourceOf<typename SourceH::Type>(param);
    if (!source) return;
    if (TargetH::Has(storage_)) {
      SourceH::Assign(*source, AnyValue(TargetH::Get(storage_)));
    } else {
      SourceH::Reset(*source);
    }
  }

 private:
  typename TargetH::Type storage_{};
};
template <template <class> class H>
using HashTableWrapperConverter = ContainerFromValueWrapperConverter<H, HashTable>;
template <template <class> class H>
using MixedArrayWrapperConverter = ContainerFromValueWrapperConverter<H, MixedArray>;

// B: a dynamic value out of a container. Write-back takes the container of
// the method's value; a value of another kind fails with "Variant type
// mismatch" and leaves the source as it was.
template <class Container>
class ValueFromContainerConverter final : public AbstractDynamicConverter {
 public:
  void* GetConverted(IParam& param, bool) override {
    Container* source = SourceOf<Container>(param);
    if (!source) return nullptr;
    storage_ = AnyValue(*source);
    return &storage_;
  }
  void WriteBack(IParam& param) override {
    Container* source = SourceOf<Container>(param);
    if (!source) return;
    *source = ContainerAccess<Container>::Of(storage_);
  }

 private:
  AnyValue storage_;
};
using AnyValueConverter = ValueFromContainerConverter<HashTable>;
using AnyValueConverterWithMixedArray = ValueFromContainerConverter<MixedArray>;

template <template <class> class H, class Container>
class ValueFromContainerWrapperConverter final : public AbstractDynamicConverter {
  using SourceH = H<Container>;
  using TargetH = H<AnyValue>;

 public:
  void* GetConverted(IParam& param, bool) override {
    auto* source = SourceOf<typename SourceH::Type>(param);
    if (!source) return nullptr;
    if (SourceH::Has(*source)) TargetH::Assign(storage_, AnyValue(SourceH::Get(*source)));
    return &storage_;
  }
  void WriteBack(IParam& param) override {
    auto* source = SourceOf<typename SourceH::Type>(param);
    if (!source) return;
    if (TargetH::Has(storage_)) {
      const AnyValue& value = TargetH::Get(storage_);
      SourceH::Assign(*source, ContainerAccess<Container>::Of(value));
    } else {
      SourceH::Reset(*source);
    }
  }

 private:
  typename TargetH::Type storage_{};
};
template <template <class> class H>
using AnyValueWrapperConverter = ValueFromContainerWrapperConverter<H, HashTable>;
template <template <class> class H>
using AnyValueWrapperConverterWithMixedArray = ValueFromContainerWrapperConverter<H, MixedArray>;

// C: fills `destination` with the elements of `origin`, absent ones absent.
// A narrower destination checks each value against its range; on the first
// value outside it the destination is left exactly as it was (the elements
// are collected aside and swapped in only when all fit).
template <class D, class O>
void FillArray(OptArray<D>& destination, const OptArray<O>& origin) {
  typename OptArray<D>::Elements items;
  items.reserve(origin.size());
  for (const auto& element : origin) {
    if (!element) {
      items.emplace_back();
      continue;
    }
    if (sizeof(D) < sizeof(O) &&
        (*element < std::numeric_limits<D>::min() || *element > std::numeric_limits<D>::max())) {
      throw Exception(-1, L"Выход за пределы допустимых значений!");
    }
    items.emplace_back(static_cast<D>(*element));
  }
  destination.Items().swap(items);
}

template <class S, class T>
class ArrayIntConverter final : public AbstractDynamicConverter {
 public:
  void* GetConverted(IParam& param, bool) override {
    auto* source = SourceOf<OptArray<S>>(param);
    if (!source) return nullptr;
    FillArray(storage_, *source);
    return &storage_;
  }
  void WriteBack(IParam& param) override {
    auto* source = SourceOf<OptArray<S>>(param);
    if (!source) return;
    FillArray(*source, storage_);
  }

 private:
  OptArray<T> storage_;
};

// C, wrapped: the arrays are filled in place, so a shared source array is
// changed for all its owners and an owned one stays the same object.
template <template <class> class H, class S, class T>
class ArrayIntWrapperConverter final : public AbstractDynamicConverter {
  using SourceH = H<OptArray<S>>;
  using TargetH = H<OptArray<T>>;

 public:
  void* GetConverted(IParam& param, bool) override {
    auto* source = SourceOf<typename SourceH::Type>(param);
    if (!source) return nullptr;
    if (SourceH::Has(*source)) {
      if (!TargetH::Has(storage_)) TargetH::Create(storage_);
      FillArray(TargetH::Get(storage_), SourceH::Get(*source));
    }
    return &storage_;
  }
  void WriteBack(IParam& param) override {
    auto* source = SourceOf<typename SourceH::Type>(param);
    if (!source) return;
    if (TargetH::Has(storage_)) {
      if (!SourceH::Has(*source)) SourceH::Create(*source);
      FillArray(SourceH::Get(*source), TargetH::Get(storage_));
    } else {
      SourceH::Reset(*source);
    }
  }

 private:
  typename TargetH::Type storage_{};
};

// A factory that accepts a holder giving `Source` and makes a new
// `Converter` for it.
template <class Source, class Converter>
class ConverterFactory : public DynamicConverterFactory {
 public:
  std::unique_ptr<AbstractDynamicConverter> TryCreate(IParam& param) override {
    if (!param.CanBeCastedTo(TypeIndex::Of<Source>())) return nullptr;
    return std::make_unique<Converter>();
  }
};
template <class Source, class Converter>
class AnyValueConverterFactoryTmpl final : public ConverterFactory<Source, Converter> {};
template <class Source, class Converter>
class ArrayConverterFactory final : public ConverterFactory<Source, Converter> {};

template <class Target, class Factory>
void Register(DynamicConverterRegistry& registry) {
  registry.RegisterConverter(TypeIndex::Of<Target>(), std::make_unique<Factory>());
}

// Rows of one dynamic-value converter family: plain, then optional, unique
// and shared pointer.
template <class Source, class Target, class Plain, template <template <class> class> class Wrapped>
void RegisterValueRows(DynamicConverterRegistry& registry) {
  Register<Target, AnyValueConverterFactoryTmpl<Source, Plain>>(registry);
  Register<boost::optional<Target>,
           AnyValueConverterFactoryTmpl<boost::optional<Source>, Wrapped<OptionalHelper>>>(registry);
  Register<std::unique_ptr<Target>,
           AnyValueConverterFactoryTmpl<std::unique_ptr<Source>, Wrapped<UniquePtrHelper>>>(registry);
  Register<std::shared_ptr<Target>,
           AnyValueConverterFactoryTmpl<std::shared_ptr<Source>, Wrapped<SharedPtrHelper>>>(registry);
}

// Target T out of each of the two other widths, S1 then S2.
template <class T, class S1, class S2>
void RegisterPlainArrayRows(DynamicConverterRegistry& registry) {
  Register<OptArray<T>, ArrayConverterFactory<OptArray<S1>, ArrayIntConverter<S1, T>>>(registry);
  Register<OptArray<T>, ArrayConverterFactory<OptArray<S2>, ArrayIntConverter<S2, T>>>(registry);
}

template <template <class> class H, class T, class S1, class S2>
void RegisterWrappedArrayRows(DynamicConverterRegistry& registry) {
  using Target = typename H<OptArray<T>>::Type;
  Register<Target, ArrayConverterFactory<typename H<OptArray<S1>>::Type, ArrayIntWrapperConverter<H, S1, T>>>(
      registry);
  Register<Target, ArrayConverterFactory<typename H<OptArray<S2>>::Type, ArrayIntWrapperConverter<H, S2, T>>>(
      registry);
}

template <template <class> class H>
void RegisterWrappedArrayFamily(DynamicConverterRegistry& registry) {
  RegisterWrappedArrayRows<H, short, int, long long>(registry);
  RegisterWrappedArrayRows<H, int, short, long long>(registry);
  RegisterWrappedArrayRows<H, long long, int, short>(registry);
}

}  // namespace

namespace detail {

void RegisterValueConverters(DynamicConverterRegistry& registry) {
  RegisterValueRows<AnyValue, HashTable, HashTableConverter, HashTableWrapperConverter>(registry);      // 1-4
  RegisterValueRows<HashTable, AnyValue, AnyValueConverter, AnyValueWrapperConverter>(registry);        // 5-8
  RegisterValueRows<AnyValue, MixedArray, MixedArrayConverter, MixedArrayWrapperConverter>(registry);   // 9-12
  RegisterValueRows<MixedArray, AnyValue, AnyValueConverterWithMixedArray,
                    AnyValueWrapperConverterWithMixedArray>(registry);                                  // 13-16
  RegisterPlainArrayRows<short, int, long long>(registry);                                              // 17-18
  RegisterPlainArrayRows<int, short, long long>(registry);                                              // 19-20
  RegisterPlainArrayRows<long long, int, short>(registry);                                              // 21-22
  RegisterWrappedArrayFamily<OptionalHelper>(registry);                                                 // 23-28
  RegisterWrappedArrayFamily<UniquePtrHelper>(registry);                                                // 29-34
  RegisterWrappedArrayFamily<SharedPtrHelper>(registry);                                                // 35-40
}

}  // namespace detail
}  // namespace vuri
