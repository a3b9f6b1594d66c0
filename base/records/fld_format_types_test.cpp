// The type tests of field formats, checked for every field type code
// against a table of the codes each test accepts.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fields/field_factory.h"
#include "base/records/fld_format.h"
#include "base/records/record_format.h"
#include "base/records/test_support.h"

namespace vuri {
namespace {

using testing::Outcome;

struct TypeTest {
  const char* name;
  bool (IFldFormat::*test)() const;
  std::vector<int> codes;
};

const TypeTest kTypeTests[] = {
    {"IsEnum", &IFldFormat::IsEnum, {14}},
    {"IsFlags", &IFldFormat::IsFlags, {12}},
    {"IsFlagsMask", &IFldFormat::IsFlagsMask, {13}},
    {"HasDate", &IFldFormat::HasDate, {15, 17}},
    {"HasTime", &IFldFormat::HasTime, {16, 17, 57}},
    {"IsDateOrTime", &IFldFormat::IsDateOrTime, {15, 16, 17}},
    {"IsTimeOrInterval", &IFldFormat::IsTimeOrInterval, {16, 57}},
    {"IsMoney", &IFldFormat::IsMoney, {9}},
    {"IsUuid", &IFldFormat::IsUuid, {34}},
    {"IsLink", &IFldFormat::IsLink, {23}},
    {"IsBinary", &IFldFormat::IsBinary, {18}},
    {"IsFile", &IFldFormat::IsFile, {19}},
    {"IsIdentifier", &IFldFormat::IsIdentifier, {48}},
    {"IsRecord", &IFldFormat::IsRecord, {20}},
    {"IsRecordSet", &IFldFormat::IsRecordSet, {21}},
    {"IsBlob", &IFldFormat::IsBlob, {18}},
    {"IsBoolArray", &IFldFormat::IsBoolArray, {40}},
    {"IsUuidArray", &IFldFormat::IsUuidArray, {42}},
    {"IsInt16Array", &IFldFormat::IsInt16Array, {38}},
    {"IsInt32Array", &IFldFormat::IsInt32Array, {39}},
    {"IsInt64Array", &IFldFormat::IsInt64Array, {36}},
    {"IsFloatArray", &IFldFormat::IsFloatArray, {46}},
    {"IsDoubleArray", &IFldFormat::IsDoubleArray, {47}},
    {"IsTextArray", &IFldFormat::IsTextArray, {37}},
    {"IsMoneyArray", &IFldFormat::IsMoneyArray, {41}},
    {"IsDateArray", &IFldFormat::IsDateArray, {43}},
    {"IsTimeArray", &IFldFormat::IsTimeArray, {44}},
    {"IsDateTimeArray", &IFldFormat::IsDateTimeArray, {45}},
    {"IsTimeIntervalArray", &IFldFormat::IsTimeIntervalArray, {58}},
};

TEST(FieldFormatTypes, EveryTestOverEveryCode) {
  // Codes without a value class cannot describe a field (the default value
  // is refused).
  int described = 0;
  for (int code = 0; code <= 59; ++code) {
    const FieldType type = static_cast<FieldType>(code);
    if (!HasFieldValueClass(type)) continue;
    ++described;
    const auto format = CreateFieldFormat(L"f", type, 0);
    ASSERT_EQ(format->Type(), code);
    for (const TypeTest& t : kTypeTests) {
      const bool expected = std::find(t.codes.begin(), t.codes.end(), code) != t.codes.end();
      EXPECT_EQ(((*format).*t.test)(), expected) << t.name << " on code " << code;
    }
  }
  EXPECT_EQ(described, 43);  // 0..59 less the 17 codes without a class
}

TEST(FieldFormatTypes, FormatsWithExtraDataAnswerByTheirCode) {
  const auto nested = CreateRecordFormat();
  const auto record = CreateFieldFormat(L"r", ftRecord, std::shared_ptr<const RecordFormat>(nested), 0);
  const auto records = CreateFieldFormat(L"s", ftRecordSet, std::shared_ptr<const RecordFormat>(nested), 0);
  EXPECT_TRUE(record->IsRecord());
  EXPECT_FALSE(record->IsRecordSet());
  EXPECT_TRUE(records->IsRecordSet());
  const auto flags = CreateFieldFormat(L"g", ftFlags, FieldDictionary{{0, L"a"}}, 0);
  const auto link = CreateFieldFormat(L"l", ftLinkNTo1, std::wstring(L"t"), 0);
  EXPECT_TRUE(flags->IsFlags());
  EXPECT_FALSE(flags->IsFlagsMask());
  EXPECT_TRUE(link->IsLink());
  EXPECT_FALSE(link->IsIdentifier());
}

TEST(FieldFormatTypes, AFormatWithoutDataIsRefused) {
  const auto format = CreateFieldFormat();
  for (const TypeTest& t : kTypeTests) {
    EXPECT_EQ(Outcome([&] { ((*format).*t.test)(); }),
              L"InterfaceNotInitialized: Интерфейс поля используется до инициализации!")
        << t.name;
  }
}

}  // namespace
}  // namespace vuri
