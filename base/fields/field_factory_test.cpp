#include "base/fields/field_factory.h"

#include <cstddef>
#include <set>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "base/fields/field_values.h"
#include "base/recordsets/navigation.h"
#include "base/recordsets/navigation_result.h"

namespace vuri {
namespace {

// Raw storage as record fields provide it.
struct Storage {
  alignas(std::max_align_t) unsigned char bytes[512];
};

// A value object built in storage and destroyed in place.
struct Built {
  Storage storage;
  FieldData* data = nullptr;
  ~Built() {
    if (data != nullptr) data->~FieldData();
  }
};

// The codes without a value class in this build.
const std::set<int> kRefused = {2, 10, 22, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                33, 49, 50, 54, 55};

// The class each accepted code builds, by its type identity.
const std::type_info& ExpectedClass(int code) {
  switch (code) {
    case 0: return typeid(FieldValue<void*>);
    case 1: return typeid(FieldValue<bool>);
    case 3: case 4: case 5: case 6: return typeid(FieldValue<long long>);
    case 7: case 8: return typeid(FieldValue<double>);
    case 9: return typeid(FieldValue<Decimal>);
    case 11: return typeid(FieldValue<std::wstring>);
    case 12: return typeid(FieldValue<TriFlags>);
    case 13: return typeid(FieldValue<FlagsMask>);
    case 14: return typeid(FieldValue<EnumInfo>);
    case 15: return typeid(FieldValue<Date>);
    case 16: return typeid(FieldValue<Time>);
    case 17: return typeid(FieldValue<DateTime>);
    case 18: return typeid(FieldValue<Binary>);
    case 19: return typeid(FieldValue<BlobInfo>);
    case 20: return typeid(FieldValue<std::shared_ptr<Record>>);
    case 21: return typeid(FieldValue<std::shared_ptr<RecordSet>>);
    case 23: return typeid(FieldValue<LinkInfo>);
    case 34: return typeid(FieldValue<boost::uuids::uuid>);
    case 35: return typeid(FieldValue<XmlInfo>);
    case 36: case 38: case 39: return typeid(FieldValue<OptArray<long long>>);
    case 37: return typeid(FieldValue<OptArray<std::wstring>>);
    case 40: return typeid(FieldValue<OptArray<bool>>);
    case 41: return typeid(FieldValue<OptArray<Decimal>>);
    case 42: return typeid(FieldValue<OptArray<boost::uuids::uuid>>);
    case 43: return typeid(FieldValue<OptArray<Date>>);
    case 44: return typeid(FieldValue<OptArray<Time>>);
    case 45: return typeid(FieldValue<OptArray<DateTime>>);
    case 46: case 47: return typeid(FieldValue<OptArray<double>>);
    case 48: return typeid(FieldValue<ObjectId>);
    case 51: return typeid(FieldValue<RpcFile>);
    case 52: return typeid(FieldValue<SortingList>);
    case 53: return typeid(FieldValue<dbi::Navigation>);
    case 56: return typeid(FieldValue<AnyValue>);
    case 57: return typeid(FieldValue<TimeInterval>);
    case 58: return typeid(FieldValue<OptArray<TimeInterval>>);
    case 59: return typeid(FieldValue<dbi::NavigationResult>);
    default: return typeid(void);
  }
}

bool IsInvalidType(const std::function<void()>& f) {
  try {
    f();
  } catch (const InvalidFieldTypeException& e) {
    EXPECT_EQ(L"Неверный идентификатор типа поля!", e.ErrorMessage());
    return true;
  }
  return false;
}

TEST(FieldFactory, EveryCodeFromMinusOneTo60) {
  for (int code = -1; code <= 60; ++code) {
    const auto type = static_cast<FieldType>(code);
    const bool has_class = code >= 0 && code <= 59 && kRefused.count(code) == 0;
    EXPECT_EQ(has_class, HasFieldValueClass(type)) << code;
    EXPECT_LE(FieldValueSize(type), sizeof(Storage)) << code;

    // Not nullable, no initial value: the default value (undefined for 0,
    // 20 and 21).
    {
      Built b;
      const bool refused = IsInvalidType([&] { b.data = ConstructFieldData(&b.storage, type, true, false, nullptr); });
      EXPECT_EQ(!has_class, refused) << code;
      if (b.data != nullptr) {
        EXPECT_EQ(ExpectedClass(code), typeid(*b.data)) << code;
        const bool undefined = code == 0 || code == 20 || code == 21;
        EXPECT_EQ(undefined ? 0x3EBC0012u : 0x3EBC0002u, b.data->State()) << code;
        EXPECT_GE(FieldValueSize(type), code >= 1 && code <= 58 ? 0u : FieldValueSize(ftUntyped));
      }
    }
    // Nullable, no initial value: null (code 54: nothing).
    {
      Built b;
      const bool refused = IsInvalidType([&] { b.data = ConstructFieldData(&b.storage, type, false, true, nullptr); });
      EXPECT_EQ(!has_class && code != 54, refused) << code;
      if (b.data != nullptr) {
        EXPECT_EQ(code == 12 ? 0x3EBC000Du : 0x3EBC0005u, b.data->State()) << code;
        EXPECT_EQ(L"null", b.data->ToString()) << code;
      }
    }
    // Undefined.
    {
      Built b;
      const bool refused =
          IsInvalidType([&] { b.data = ConstructFieldDataUndefined(&b.storage, type, true, false); });
      EXPECT_EQ(!has_class, refused) << code;
      if (b.data != nullptr) {
        EXPECT_EQ(0x3EBC0012u, b.data->State()) << code;
      }
    }
  }
}

TEST(FieldFactory, Sizes) {
  const size_t fallback = FieldValueSize(ftUntyped);
  EXPECT_EQ(sizeof(FieldValue<void*>), fallback);
  EXPECT_EQ(fallback, FieldValueSize(ftIdentifier));
  EXPECT_EQ(fallback, FieldValueSize(ftNavigationResult));
  EXPECT_EQ(sizeof(FieldValue<dbi::Navigation>), FieldValueSize(ftNavigation));
  // Code 59 takes the fallback size, which has to hold its value.
  EXPECT_LE(sizeof(FieldValue<dbi::NavigationResult>), FieldValueSize(ftNavigationResult));
  EXPECT_EQ(fallback, FieldValueSize(static_cast<FieldType>(-1)));
  EXPECT_EQ(sizeof(FieldValue<BlobInfo>), FieldValueSize(ftBlob));
  EXPECT_EQ(sizeof(FieldValue<OptArray<long long>>), FieldValueSize(ftInt16Array));
}

TEST(FieldFactory, InitialValuesAndDefaults) {
  Built integer;
  const long long five = 5;
  integer.data = ConstructFieldData(&integer.storage, ftInt8, false, false, &five);
  EXPECT_EQ(5, static_cast<FieldValue<long long>*>(integer.data)->Get());
  EXPECT_EQ(0x3EBC0000u, integer.data->State());

  Built zero;
  zero.data = ConstructFieldData(&zero.storage, ftInt8, true, false, nullptr);
  EXPECT_EQ(0, static_cast<FieldValue<long long>*>(zero.data)->Get());

  Built array;
  array.data = ConstructFieldData(&array.storage, ftInt16Array, true, false, nullptr);
  EXPECT_TRUE(static_cast<FieldValue<OptArray<long long>>*>(array.data)->Get().empty());

  Built money;
  money.data = ConstructFieldData(&money.storage, ftMoney, true, false, nullptr);
  EXPECT_EQ(L"0.00", money.data->ToString());

  Built untyped;
  EXPECT_TRUE(IsInvalidType([&] { ConstructFieldData(&untyped.storage, ftUntyped, false, false, &five); }));
  Built nothing;
  EXPECT_EQ(nullptr, ConstructFieldDataNull(&nothing.storage, ftReserved54, false));
  EXPECT_TRUE(IsInvalidType([&] { ConstructFieldData(&nothing.storage, ftReserved54, false, false, &five); }));
  EXPECT_TRUE(IsInvalidType([&] { ConstructFieldDataUndefined(&nothing.storage, ftReserved54, false, false); }));
}

TEST(FieldFactory, CopyConstruction) {
  Built source;
  const std::wstring text = L"text";
  source.data = ConstructFieldData(&source.storage, ftString, false, true, &text);
  static_cast<FieldValue<std::wstring>*>(source.data)->Ref();
  Built copy;
  copy.data = CopyConstructFieldData(&copy.storage, ftString, source.data);
  EXPECT_EQ(source.data->State(), copy.data->State());
  EXPECT_EQ(L"text", copy.data->ToString());

  Built none;
  try {
    CopyConstructFieldData(&none.storage, ftString, nullptr);
    FAIL();
  } catch (const UnexpectedNullArgumentException& e) {
    EXPECT_EQ(L"Значение аргумента не должно быть NULL!", e.ErrorMessage());
  }
  EXPECT_TRUE(IsInvalidType([&] { CopyConstructFieldData(&none.storage, ftIdentifier, source.data); }));
}

}  // namespace
}  // namespace vuri
