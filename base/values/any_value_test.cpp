#include "base/values/any_value.h"

#include <limits>

#include <boost/uuid/uuid_io.hpp>
#include <gtest/gtest.h>

#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"

namespace vuri {
namespace {

using VT = AnyValue::ValueType;

TEST(AnyValueTest, KindsOfConstructedValues) {
  struct Case {
    const char* name;
    AnyValue value;
    VT type;
  };
  const Case cases[] = {
      {"default", AnyValue(), VT::Null},
      {"nullptr", AnyValue(nullptr), VT::Null},
      {"bool", AnyValue(true), VT::Bool},
      {"short", AnyValue(short{-3}), VT::Int},
      {"unsigned int", AnyValue(4000000000u), VT::Int},
      {"float", AnyValue(1.5f), VT::Float},
      {"text", AnyValue(L"x"), VT::Text},
      {"array", AnyValue(MixedArray()), VT::Array},
      {"object", AnyValue(HashTable()), VT::Object},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.Type(), c.type) << c.name;
}

TEST(AnyValueTest, UnsignedRangeCheckedOnConstructionOnly) {
  const unsigned long long max = std::numeric_limits<unsigned long long>::max();
  try {
    AnyValue v(max);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorCode(), -1);
    EXPECT_EQ(e.ErrorMessage(), L"Выход за пределы допустимых значений!");
  }
  AnyValue v;
  v = max;
  EXPECT_EQ(v.AsInt(), -1);
  EXPECT_EQ(AnyValue(9223372036854775807ull).AsInt(), 9223372036854775807ll);
}

TEST(AnyValueTest, TypedAccess) {
  EXPECT_EQ(AnyValue(3).AsFloat(), 3.0);
  EXPECT_THROW(AnyValue(3.0).AsInt(), Exception);
  try {
    AnyValue(L"a").AsBool();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Variant type mismatch");
  }
  EXPECT_FALSE(AnyValue(1).TextOpt());
  EXPECT_EQ(*AnyValue(L"t").TextOpt(), L"t");
  AnyValue text(L"t");
  EXPECT_EQ(text.ArrayPtr(), nullptr);
  EXPECT_EQ(text.ObjectPtr(), nullptr);
  EXPECT_THROW(text.FloatRef(), Exception);
  EXPECT_FALSE(AnyValue(2).ArrayOpt());
}

TEST(AnyValueTest, EqualityAndOrder) {
  EXPECT_TRUE(AnyValue(1) == AnyValue(1.0));
  EXPECT_TRUE(AnyValue(1) < AnyValue(1.5));
  EXPECT_FALSE(AnyValue(0) < AnyValue(true));
  EXPECT_TRUE(AnyValue(true) < AnyValue(0));
  EXPECT_TRUE(AnyValue(L"a") < AnyValue(L"ab"));
  EXPECT_FALSE(AnyValue(nullptr) < AnyValue(nullptr));
  EXPECT_TRUE(AnyValue(nullptr) == AnyValue());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(AnyValue(nan) == AnyValue(nan));
  EXPECT_TRUE(AnyValue(L"x") != AnyValue(1));
  EXPECT_TRUE(AnyValue(MixedArray(AnyValue(1), AnyValue(2))) == AnyValue(MixedArray(AnyValue(1.0), AnyValue(2))));
  try {
    (void)(AnyValue(MixedArray()) < AnyValue(MixedArray()));
    FAIL();
  } catch (const AnyValueWrongTypeException& e) {
    EXPECT_EQ(e.ErrorMessage(),
              L"Неподходящий тип значения AnyValue для проверки на то какое из значений меньше: array (5)");
  }
  EXPECT_THROW((void)(AnyValue(HashTable()) >= AnyValue(HashTable())), AnyValueWrongTypeException);
}

TEST(AnyValueTest, CopiesAreIndependentValues) {
  AnyValue original(HashTable(HashKey(L"a") = 1));
  AnyValue copy = original;
  EXPECT_EQ(static_cast<const AnyValue&>(original).ObjectPtrUnchecked(),
            static_cast<const AnyValue&>(copy).ObjectPtrUnchecked());
  copy.ObjectRef()[L"a"] = 2;
  EXPECT_EQ(original[L"a"].AsInt(), 1);
  EXPECT_EQ(copy[L"a"].AsInt(), 2);

  AnyValue list(MixedArray(AnyValue(1)));
  AnyValue list_copy = list;
  list_copy.ArrayRef().Append(AnyValue(2));
  EXPECT_EQ(list.ArrayRef().Size(), 1u);
  EXPECT_EQ(list_copy.ArrayRef().Size(), 2u);
}

TEST(AnyValueTest, MovedFromValuesKeepTheirKindAndAreEmpty) {
  AnyValue array(MixedArray(AnyValue(1), AnyValue(2)));
  AnyValue target(std::move(array));
  EXPECT_EQ(array.Type(), VT::Array);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(array.AsArray().Size(), 0u);
  EXPECT_EQ(target.AsArray().Size(), 2u);

  AnyValue text(L"abc");
  AnyValue moved(std::move(text));
  EXPECT_EQ(text.AsText(), L"");  // NOLINT(bugprone-use-after-move)

  HashTable table(HashKey(L"k") = 1);
  AnyValue from_table(std::move(table));
  EXPECT_EQ(table.Size(), 1u);  // NOLINT(bugprone-use-after-move)

  MixedArray items(AnyValue(1));
  AnyValue from_items(std::move(items));
  EXPECT_EQ(items.Size(), 0u);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(from_items.AsArray().Size(), 1u);
}

TEST(AnyValueTest, SelfAssignmentFromOwnElementIsSafe) {
  AnyValue v(MixedArray(AnyValue(MixedArray(AnyValue(7)))));
  v = v.ArrayRef()[0].ArrayRef();
  EXPECT_EQ(v.ToString(), L"[7]");
  AnyValue t(L"same");
  t = t.TextRef();
  EXPECT_EQ(t.AsText(), L"same");
}

TEST(AnyValueTest, IndexingReadsElementsAndMembers) {
  AnyValue v(HashTable(HashKey(L"list") = MixedArray(AnyValue(4), AnyValue(5))));
  EXPECT_EQ(v[L"list"][1].AsInt(), 5);
  EXPECT_THROW(v[L"missing"], HashKeyNotFoundException);
  EXPECT_THROW(v[L"list"][2], MixedArrayIndexOutOfRangeException);
  EXPECT_THROW(v[0], Exception);
}

TEST(AnyValueTest, UuidConverter) {
  using C = AnyValue::Converter<boost::uuids::uuid>;
  const AnyValue text(L"0123ABCD-4567-89ab-cdef-0123456789ab");
  const boost::uuids::uuid id = C::Convert(text);
  EXPECT_EQ(C::ConvertToAnyValue(id).AsText(), L"0123abcd-4567-89ab-cdef-0123456789ab");
  EXPECT_FALSE(C::TryConvert(AnyValue(5)));
  EXPECT_FALSE(C::TryConvert(AnyValue(L"zz")));
  EXPECT_THROW(C::Convert(AnyValue(5)), Exception);
  EXPECT_THROW(C::Convert(AnyValue(L"zz")), Exception);
}

}  // namespace
}  // namespace vuri
