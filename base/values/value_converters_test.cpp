// The 40 built-in value converters, reached the way the binding layer reaches
// them: through a parameter holder that gives only its own type.

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include <boost/optional.hpp>
#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/methods/dynamic_converter_registry.h"
#include "base/methods/fake_param.h"
#include "base/values/any_value.h"
#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"
#include "base/values/opt_array.h"

namespace vuri {
namespace {

using detail::FakeParam;
using detail::TryCastWithConverter;

// Wrappers as the test builds and opens them.
template <class T>
struct Plain {
  using Type = T;
  static Type Make(T v) { return v; }
  static T* Get(Type& w) { return &w; }
};
template <class T>
struct Opt {
  using Type = boost::optional<T>;
  static Type Make(T v) { return Type(std::move(v)); }
  static T* Get(Type& w) { return w ? &*w : nullptr; }
};
template <class T>
struct Unique {
  using Type = std::unique_ptr<T>;
  static Type Make(T v) { return std::make_unique<T>(std::move(v)); }
  static T* Get(Type& w) { return w.get(); }
};
template <class T>
struct Shared {
  using Type = std::shared_ptr<T>;
  static Type Make(T v) { return std::make_shared<T>(std::move(v)); }
  static T* Get(Type& w) { return w.get(); }
};

std::wstring Thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"(nothing thrown)";
}

const wchar_t kOutOfRange[] = L"Выход за пределы допустимых значений!";

// The container of each kind that the rows carry, and one change to it.
HashTable Sample(HashTable*) { return HashTable({L"a", AnyValue(1)}); }
MixedArray Sample(MixedArray*) { return MixedArray(AnyValue(1), AnyValue(L"x")); }
void Change(HashTable& t) { t.Put(L"b", AnyValue(2)); }
void Change(MixedArray& a) { a.Append(AnyValue(true)); }

template <class C>
const C& ContainerOf(const AnyValue& v);
template <>
const HashTable& ContainerOf<HashTable>(const AnyValue& v) { return v.ObjectRef(); }
template <>
const MixedArray& ContainerOf<MixedArray>(const AnyValue& v) { return v.ArrayRef(); }
template <class C>
C& MutableContainerOf(AnyValue& v);
template <>
HashTable& MutableContainerOf<HashTable>(AnyValue& v) { return v.ObjectRef(); }
template <>
MixedArray& MutableContainerOf<MixedArray>(AnyValue& v) { return v.ArrayRef(); }

// Rows 1-16: `Source` and `Target` are AnyValue and the container C, one
// way or the other, behind the wrapper W. The method sees the holder's
// container and its change reaches the holder after the restore.
template <template <class> class W, class Source, class Target, class C>
void CheckValueRow() {
  const C sample = Sample(static_cast<C*>(nullptr));
  FakeParam<typename W<Source>::Type> param(W<Source>::Make(Source(sample)));
  auto* target =
      static_cast<typename W<Target>::Type*>(TryCastWithConverter(typeid(typename W<Target>::Type), param, false));
  ASSERT_NE(target, nullptr);
  Target* seen = W<Target>::Get(*target);
  ASSERT_NE(seen, nullptr);
  C expected = sample;
  if constexpr (std::is_same<Target, AnyValue>::value) {
    EXPECT_TRUE(ContainerOf<C>(*seen) == sample);
    Change(MutableContainerOf<C>(*seen));
  } else {
    EXPECT_TRUE(*seen == sample);
    Change(*seen);
  }
  Change(expected);
  param.Restore();
  Source* back = W<Source>::Get(param.value);
  ASSERT_NE(back, nullptr);
  if constexpr (std::is_same<Source, AnyValue>::value) {
    EXPECT_TRUE(ContainerOf<C>(*back) == expected);
  } else {
    EXPECT_TRUE(*back == expected);
  }
  // Another wrapper of the source is no taker for this target.
  FakeParam<Source> bare{Source(sample)};
  if (!std::is_same<typename W<Source>::Type, Source>::value) {
    EXPECT_EQ(TryCastWithConverter(typeid(typename W<Target>::Type), bare, false), nullptr);
  }
}

// A value of S that T cannot hold, when T is the narrower.
template <class T>
long long Beyond() {
  return static_cast<long long>(std::numeric_limits<T>::max()) + 1;
}

// Rows 17-40: integer arrays of width S in the holder, T for the method.
template <template <class> class W, class S, class T>
void CheckArrayRow() {
  const OptArray<S> original{S(1), boost::none, S(-3)};
  FakeParam<typename W<OptArray<S>>::Type> param(W<OptArray<S>>::Make(original));
  auto* target = static_cast<typename W<OptArray<T>>::Type*>(
      TryCastWithConverter(typeid(typename W<OptArray<T>>::Type), param, false));
  ASSERT_NE(target, nullptr);
  OptArray<T>* seen = W<OptArray<T>>::Get(*target);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(*seen, (OptArray<T>{T(1), boost::none, T(-3)}));
  seen->push_back(T(7));
  param.Restore();
  EXPECT_EQ(*W<OptArray<S>>::Get(param.value), (OptArray<S>{S(1), boost::none, S(-3), S(7)}));

  if constexpr (sizeof(T) < sizeof(S)) {
    // Range checked on conversion.
    FakeParam<typename W<OptArray<S>>::Type> wide(
        W<OptArray<S>>::Make(OptArray<S>{S(1), static_cast<S>(Beyond<T>())}));
    EXPECT_EQ(Thrown([&] { TryCastWithConverter(typeid(typename W<OptArray<T>>::Type), wide, false); }),
              kOutOfRange);
  } else {
    // Range checked on write-back; the holder's array stays as it was.
    FakeParam<typename W<OptArray<S>>::Type> narrow(W<OptArray<S>>::Make(original));
    auto* t = static_cast<typename W<OptArray<T>>::Type*>(
        TryCastWithConverter(typeid(typename W<OptArray<T>>::Type), narrow, false));
    ASSERT_NE(t, nullptr);
    (*W<OptArray<T>>::Get(*t))[2] = static_cast<T>(Beyond<S>());
    EXPECT_EQ(Thrown([&] { narrow.Restore(); }), kOutOfRange);
    EXPECT_EQ(*W<OptArray<S>>::Get(narrow.value), original);
  }
}

template <template <class> class W, int first>
void AddWrapperArrayRows(std::vector<std::pair<int, std::function<void()>>>& rows) {
  rows.push_back({first + 0, CheckArrayRow<W, int, short>});
  rows.push_back({first + 1, CheckArrayRow<W, long long, short>});
  rows.push_back({first + 2, CheckArrayRow<W, short, int>});
  rows.push_back({first + 3, CheckArrayRow<W, long long, int>});
  rows.push_back({first + 4, CheckArrayRow<W, int, long long>});
  rows.push_back({first + 5, CheckArrayRow<W, short, long long>});
}

TEST(ValueConvertersTest, EveryRegisteredRowConvertsAndWritesBack) {
  std::vector<std::pair<int, std::function<void()>>> rows = {
      {1, CheckValueRow<Plain, AnyValue, HashTable, HashTable>},
      {2, CheckValueRow<Opt, AnyValue, HashTable, HashTable>},
      {3, CheckValueRow<Unique, AnyValue, HashTable, HashTable>},
      {4, CheckValueRow<Shared, AnyValue, HashTable, HashTable>},
      {5, CheckValueRow<Plain, HashTable, AnyValue, HashTable>},
      {6, CheckValueRow<Opt, HashTable, AnyValue, HashTable>},
      {7, CheckValueRow<Unique, HashTable, AnyValue, HashTable>},
      {8, CheckValueRow<Shared, HashTable, AnyValue, HashTable>},
      {9, CheckValueRow<Plain, AnyValue, MixedArray, MixedArray>},
      {10, CheckValueRow<Opt, AnyValue, MixedArray, MixedArray>},
      {11, CheckValueRow<Unique, AnyValue, MixedArray, MixedArray>},
      {12, CheckValueRow<Shared, AnyValue, MixedArray, MixedArray>},
      {13, CheckValueRow<Plain, MixedArray, AnyValue, MixedArray>},
      {14, CheckValueRow<Opt, MixedArray, AnyValue, MixedArray>},
      {15, CheckValueRow<Unique, MixedArray, AnyValue, MixedArray>},
      {16, CheckValueRow<Shared, MixedArray, AnyValue, MixedArray>},
  };
  AddWrapperArrayRows<Plain, 17>(rows);
  AddWrapperArrayRows<Opt, 23>(rows);
  AddWrapperArrayRows<Unique, 29>(rows);
  AddWrapperArrayRows<Shared, 35>(rows);
  ASSERT_EQ(rows.size(), 40u);
  for (const auto& row : rows) {
    SCOPED_TRACE("row " + std::to_string(row.first));
    row.second();
  }
}

TEST(ValueConvertersTest, TableResultFromNullValueBecomesAnEmptyObject) {
  FakeParam<AnyValue> param;
  auto* table = static_cast<HashTable*>(TryCastWithConverter(typeid(HashTable), param, true));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Size(), 0u);
  table->Put(L"k", AnyValue(L"v"));
  // No write-back needed: the method filled the holder's own table.
  ASSERT_EQ(param.value.Type(), AnyValue::ValueType::Object);
  EXPECT_EQ(param.value.ObjectRef().Size(), 1u);
  param.Restore();
  EXPECT_EQ(param.value.ObjectRef().Size(), 1u);

  // An argument is not replaced: it must already be a table.
  FakeParam<AnyValue> five(AnyValue(5));
  EXPECT_EQ(Thrown([&] { TryCastWithConverter(typeid(HashTable), five, false); }), L"Variant type mismatch");
  EXPECT_EQ(five.value, AnyValue(5));
  FakeParam<AnyValue> text(AnyValue(L"[]"));
  EXPECT_EQ(Thrown([&] { TryCastWithConverter(typeid(MixedArray), text, false); }), L"Variant type mismatch");
}

TEST(ValueConvertersTest, ValueOfAnotherKindFailsTheWriteBackAndKeepsTheTable) {
  const HashTable original({L"a", AnyValue(1)});
  FakeParam<HashTable> param(original);
  auto* value = static_cast<AnyValue*>(TryCastWithConverter(typeid(AnyValue), param, false));
  ASSERT_NE(value, nullptr);
  *value = AnyValue(L"text");
  EXPECT_EQ(Thrown([&] { param.Restore(); }), L"Variant type mismatch");
  EXPECT_TRUE(param.value == original);

  FakeParam<boost::optional<MixedArray>> wrapped(MixedArray(AnyValue(1)));
  auto* opt = static_cast<boost::optional<AnyValue>*>(
      TryCastWithConverter(typeid(boost::optional<AnyValue>), wrapped, false));
  ASSERT_TRUE(opt && *opt);
  **opt = AnyValue(3);
  EXPECT_EQ(Thrown([&] { wrapped.Restore(); }), L"Variant type mismatch");
  EXPECT_TRUE(*wrapped.value == MixedArray(AnyValue(1)));
}

TEST(ValueConvertersTest, EmptyWrappersStayEmptyOrTakeWhatTheMethodPutIn) {
  {
    FakeParam<boost::optional<AnyValue>> param;
    auto* table = static_cast<boost::optional<HashTable>*>(
        TryCastWithConverter(typeid(boost::optional<HashTable>), param, false));
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(*table);
    param.Restore();
    EXPECT_FALSE(param.value);
  }
  {
    FakeParam<boost::optional<AnyValue>> param;
    auto* table = static_cast<boost::optional<HashTable>*>(
        TryCastWithConverter(typeid(boost::optional<HashTable>), param, true));
    ASSERT_NE(table, nullptr);
    *table = HashTable({L"z", AnyValue(26)});
    param.Restore();
    ASSERT_TRUE(param.value);
    EXPECT_TRUE(param.value->ObjectRef() == HashTable({L"z", AnyValue(26)}));
  }
  {
    // A present source that the method empties is reset.
    FakeParam<std::unique_ptr<OptArray<short>>> param(std::make_unique<OptArray<short>>());
    auto* target = static_cast<std::unique_ptr<OptArray<int>>*>(
        TryCastWithConverter(typeid(std::unique_ptr<OptArray<int>>), param, false));
    ASSERT_TRUE(target && *target);
    EXPECT_TRUE((*target)->empty());
    target->reset();
    param.Restore();
    EXPECT_EQ(param.value, nullptr);
  }
}

TEST(ValueConvertersTest, SharedOwnersSeeWhatTheWriteBackPromises) {
  // A dynamic value out of a shared table: the holder gets a new shared table.
  auto table = std::make_shared<HashTable>(HashTable({L"a", AnyValue(1)}));
  std::shared_ptr<HashTable> other_owner = table;
  FakeParam<std::shared_ptr<HashTable>> param(table);
  auto* value = static_cast<std::shared_ptr<AnyValue>*>(
      TryCastWithConverter(typeid(std::shared_ptr<AnyValue>), param, false));
  ASSERT_TRUE(value && *value);
  (*value)->ObjectRef().Put(L"b", AnyValue(2));
  param.Restore();
  EXPECT_NE(param.value, other_owner);
  EXPECT_EQ(param.value->Size(), 2u);
  EXPECT_EQ(other_owner->Size(), 1u);

  // An integer array: the shared array itself is rewritten for every owner.
  auto shorts = std::make_shared<OptArray<short>>(OptArray<short>{1, 2});
  std::shared_ptr<OptArray<short>> co_owner = shorts;
  FakeParam<std::shared_ptr<OptArray<short>>> array_param(shorts);
  auto* ints = static_cast<std::shared_ptr<OptArray<int>>*>(
      TryCastWithConverter(typeid(std::shared_ptr<OptArray<int>>), array_param, false));
  ASSERT_TRUE(ints && *ints);
  (**ints)[0] = 10;
  array_param.Restore();
  EXPECT_EQ(array_param.value, co_owner);
  EXPECT_EQ(*co_owner, (OptArray<short>{10, 2}));

  // An owned array stays the same object.
  FakeParam<std::unique_ptr<OptArray<int>>> unique_param(std::make_unique<OptArray<int>>(OptArray<int>{5}));
  const OptArray<int>* before = unique_param.value.get();
  auto* longs = static_cast<std::unique_ptr<OptArray<long long>>*>(
      TryCastWithConverter(typeid(std::unique_ptr<OptArray<long long>>), unique_param, false));
  ASSERT_TRUE(longs && *longs);
  (**longs).push_back(6LL);
  unique_param.Restore();
  EXPECT_EQ(unique_param.value.get(), before);
  EXPECT_EQ(*unique_param.value, (OptArray<int>{5, 6}));
}

TEST(ValueConvertersTest, IntegerRangeEdges) {
  const struct {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"short from int 1, absent, 40000 throws on conversion",
       [] {
         FakeParam<OptArray<int>> p(OptArray<int>{1, boost::none, 40000});
         EXPECT_EQ(Thrown([&] { TryCastWithConverter(typeid(OptArray<short>), p, false); }), kOutOfRange);
       }},
      {"short limits convert",
       [] {
         FakeParam<OptArray<long long>> p(OptArray<long long>{-32768, 32767});
         auto* t = static_cast<OptArray<short>*>(TryCastWithConverter(typeid(OptArray<short>), p, false));
         ASSERT_NE(t, nullptr);
         EXPECT_EQ(*t, (OptArray<short>{-32768, 32767}));
       }},
      {"long long from short: 70000 fails the write-back, the holder keeps its array",
       [] {
         FakeParam<OptArray<short>> p(OptArray<short>{1, 2, 3});
         auto* t = static_cast<OptArray<long long>*>(TryCastWithConverter(typeid(OptArray<long long>), p, false));
         ASSERT_NE(t, nullptr);
         (*t)[1] = 70000;
         EXPECT_EQ(Thrown([&] { p.Restore(); }), kOutOfRange);
         EXPECT_EQ(p.value, (OptArray<short>{1, 2, 3}));
       }},
      {"int from long long: -2^31 - 1 fails",
       [] {
         FakeParam<OptArray<long long>> p(OptArray<long long>{-2147483649LL});
         EXPECT_EQ(Thrown([&] { TryCastWithConverter(typeid(OptArray<int>), p, false); }), kOutOfRange);
       }},
      {"empty arrays both ways",
       [] {
         FakeParam<OptArray<int>> p;
         auto* t = static_cast<OptArray<short>*>(TryCastWithConverter(typeid(OptArray<short>), p, false));
         ASSERT_NE(t, nullptr);
         EXPECT_TRUE(t->empty());
         p.Restore();
         EXPECT_TRUE(p.value.empty());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
  }
}

TEST(ValueConvertersTest, HolderThatStopsGivingItsValue) {
  FakeParam<OptArray<int>> p(OptArray<int>{1});
  auto* t = static_cast<OptArray<short>*>(TryCastWithConverter(typeid(OptArray<short>), p, false));
  ASSERT_NE(t, nullptr);
  (*t)[0] = 9;
  p.gives_value = false;
  EXPECT_EQ(p.InstalledConverter()->GetConverted(p, false), nullptr);
  p.Restore();  // nothing to write into
  EXPECT_EQ(p.value, (OptArray<int>{1}));
  EXPECT_EQ(p.restores, 1);
}

}  // namespace
}  // namespace vuri
