// The assignment and reading matrices of record fields: for each source
// type and field type the stored value, or the exact exception class and
// message.

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "base/datetime/date_time_format.h"
#include "base/records/field.h"
#include "base/records/fld_format.h"
#include "base/records/record.h"
#include "base/records/test_support.h"

namespace vuri {
namespace {

using testing::Outcome;
using detail::GenericContainerEnumeratorImpl;

const std::wstring kUnnamed = L"поле без имени";
const std::wstring kRange = L"Exception: Выход за пределы допустимых значений!";

std::wstring Refused(const std::wstring& source, const std::wstring& id, FieldType type) {
  return L"InvalidFieldType: Невозможно проинициализировать значением " + source + L" типа " + id + L" поле \"" +
         kUnnamed + L"\" с типом данных " + FieldTypeName(type);
}

std::wstring CastRefused(FieldType type, FieldType target) {
  return L"InvalidCastField: Нельзя привести значение поля \"" + kUnnamed + L"\" с типом " + FieldTypeName(type) +
         L" к типу " + FieldTypeName(target);
}

struct AssignCase {
  const char* name;
  FieldType type;
  std::function<void(IField&)> assign;
  std::wstring expected;  // the field's text afterwards, or the refusal
};

// Assigns on a fresh nullable field of a bare code and reports the text of
// the field afterwards, or the refusal.
std::wstring RunAssign(const AssignCase& c) {
  std::unique_ptr<IField> field = CreateField(c.type);
  const std::wstring outcome = Outcome([&] { c.assign(*field); });
  if (outcome != L"ok") return outcome;
  return field->ToString();
}

TEST(FieldAssignment, NumericAndScalarSourcesFollowTheMatrix) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Date date(2024, 3, 5);
  const Time time(7, 8, 9);
  const DateTime date_time(date, time);
  const AssignCase cases[] = {
      {"bool into logical", ftBool, [](IField& f) { f.Assign(true); }, L"true"},
      {"int into logical", ftBool, [](IField& f) { f.Assign(5); }, L"true"},
      {"zero into logical", ftBool, [](IField& f) { f.Assign(0LL); }, L"false"},
      {"double into logical", ftBool, [](IField& f) { f.Assign(1.5); }, Refused(L"1.5", L"d", ftBool)},
      {"bool into integer", ftInt32, [](IField& f) { f.Assign(true); }, L"1"},
      {"300 into 8-bit integer (no width test)", ftInt8, [](IField& f) { f.Assign(300LL); }, L"300"},
      {"short sign-extended", ftInt64, [](IField& f) { f.Assign(static_cast<short>(-7)); }, L"-7"},
      {"2.9 truncated", ftInt64, [](IField& f) { f.Assign(2.9); }, L"2"},
      {"-2.9 truncated", ftInt64, [](IField& f) { f.Assign(-2.9); }, L"-2"},
      {"1e19 out of range", ftInt64, [](IField& f) { f.Assign(1e19); }, kRange},
      {"lowest 64-bit refused", ftInt64, [](IField& f) { f.Assign(-9223372036854775808.0); }, kRange},
      {"NaN refused", ftInt64, [nan](IField& f) { f.Assign(nan); }, kRange},
      {"bool into float refused", ftFloat, [](IField& f) { f.Assign(true); }, Refused(L"true", L"b", ftFloat)},
      {"bool into double refused", ftDouble, [](IField& f) { f.Assign(true); }, Refused(L"true", L"b", ftDouble)},
      {"2^53-2 into double", ftDouble, [](IField& f) { f.Assign(9007199254740990LL); }, L"9.00719925474099e+15"},
      {"2^53-1 into double refused", ftDouble, [](IField& f) { f.Assign(9007199254740991LL); }, kRange},
      {"int into double not range tested", ftDouble, [](IField& f) { f.Assign(2147483647); }, L"2147483647"},
      {"bool into text", ftString, [](IField& f) { f.Assign(false); }, L"false"},
      {"float into text widened", ftString, [](IField& f) { f.Assign(0.1f); }, L"0.100000001490116"},
      {"float refusal shows 7 digits", ftDate, [](IField& f) { f.Assign(0.1f); }, Refused(L"0.1", L"f", ftDate)},
      {"long long into enumeration", ftEnum, [](IField& f) { f.Assign(2147483647LL); }, L"2147483647"},
      {"long long past 32 bits into enumeration", ftEnum, [](IField& f) { f.Assign(2147483648LL); }, kRange},
      {"float 2147483647 into enumeration", ftEnum, [](IField& f) { f.Assign(2147483647.0f); }, kRange},
      {"bool into link", ftLinkNTo1, [](IField& f) { f.Assign(true); }, L"1"},
      {"signed char into money refused for bool", ftMoney, [](IField& f) { f.Assign(true); },
       Refused(L"true", L"b", ftMoney)},
      {"date into text refused", ftString, [date](IField& f) { f.Assign(date); },
       L"InvalidCastField: Невозможно проинициализировать значением " + ToWString(date) +
           L" типа N4vuri4DateE поле \"" + kUnnamed + L"\" с типом данных строка"},
      {"date-time into text", ftString, [date_time](IField& f) { f.Assign(date_time); }, date_time.ToString()},
      {"date-time into date", ftDate, [date_time](IField& f) { f.Assign(date_time); }, ToWString(date)},
      {"time into date-time has no date", ftDateTime, [time](IField& f) { f.Assign(time); },
       ToWString(DateTime(Date(), time))},
      {"text null into nullable integer", ftInt64, [](IField& f) { f.Assign(StringView(L"null")); }, L"null"},
      {"text into integer", ftInt64, [](IField& f) { f.Assign(StringView(L"-15")); }, L"-15"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunAssign(c), c.expected) << c.name;
}

TEST(FieldAssignment, NullIntoNotNullableFieldsIsRefused) {
  std::unique_ptr<IField> field = CreateField(ftInt64, true);
  EXPECT_EQ(Outcome([&] { field->Assign(StringView(L"null")); }),
            L"FieldNotNullable: Поле нельзя задать NULL-значением!");
  EXPECT_EQ(Outcome([&] { field->AssignNull(false); }),
            L"FieldNotNullable: Ошибка! Произошла попытка присвоить NULL-значение полю \"" + kUnnamed +
                L"\"! Данному полю запрещено присваивать NULL!");
  EXPECT_EQ(field->ToString(), L"0");
}

class EnumerationField : public ::testing::Test {
 protected:
  EnumerationField()
      : format_(CreateFieldFormat(L"kind", ftEnum, FieldDictionary{{1, L"one"}, {2, L"two"}}, 0)),
        field_(CreateField(*format_, nullptr, nullptr)) {}
  std::unique_ptr<IFldFormat> format_;
  std::unique_ptr<IField> field_;
};

TEST_F(EnumerationField, TextIsANumberOrAName) {
  const struct {
    const wchar_t* text;
    std::wstring expected;
  } cases[] = {
      {L" 12", L"12"},
      {L"", L"0"},
      {L"two", L"2"},
      {L"-3", L"-3"},
      {L"12 ", L"ValueIsOutOfRange: В поле \"kind\" имени \"12 \" не соответствует ни один индекс из словаря "
               L"флагов/перечисляемого."},
      {L"99999999999999999999", kRange},
      {L"-99999999999999999999", kRange},
      {L"4294967296", kRange},
  };
  for (const auto& c : cases) {
    std::unique_ptr<IField> field = CreateField(*format_, nullptr, nullptr);
    const std::wstring outcome = Outcome([&] { field->Assign(StringView(c.text)); });
    EXPECT_EQ(outcome == L"ok" ? field->ToString() : outcome, c.expected) << c.text;
  }
}

TEST_F(EnumerationField, ValueOutsideTheDictionaryIsStored) {
  field_->Assign(3);
  EXPECT_EQ(field_->To<int>(), 3);
}

TEST(FieldAssignment, FailedFlagsTextLeavesValueAndMarks) {
  std::unique_ptr<IFldFormat> format = CreateFieldFormat(L"flags", ftFlags, FieldDictionary{{0, L"a"}, {1, L"b"}}, 0);
  std::unique_ptr<IField> field = CreateField(*format, nullptr, nullptr);
  ASSERT_EQ(Outcome([&] { field->Assign(StringView(L"[true,false]")); }), L"ok");
  const std::wstring before = field->ToString();
  field->SetChanged(false);
  const std::wstring refused = Outcome([&] { field->Assign(StringView(L"[true,maybe,")); });
  EXPECT_NE(refused, L"ok");
  EXPECT_EQ(field->ToString(), before);
  EXPECT_FALSE(field->IsChanged());

  std::unique_ptr<IField> null_field = CreateField(*format, nullptr, nullptr);
  const bool changed = null_field->IsChanged();
  EXPECT_NE(Outcome([&] { null_field->Assign(StringView(L"[true,maybe,")); }), L"ok");
  EXPECT_TRUE(null_field->IsNull());
  EXPECT_EQ(null_field->IsChanged(), changed);
}

TEST(FieldAssignment, NarrowTextReadsUpToTheZeroForTextAndBinary) {
  const char cp1251[] = "\xcf\xf0\xe8\xe2\xe5\xf2";  // "Привет" in CP1251
  std::unique_ptr<IField> text = CreateField(ftString);
  text->AssignCp1251Text(cp1251, static_cast<size_t>(-1));
  EXPECT_EQ(text->To<std::wstring>(), L"Привет");

  std::unique_ptr<IField> binary = CreateField(ftBinary);
  binary->AssignCp1251Text(cp1251, static_cast<size_t>(-1));
  EXPECT_EQ(binary->BinarySize(), std::strlen(cp1251));
  binary->AssignText8(cp1251, 2);
  EXPECT_EQ(binary->To<std::vector<unsigned char>>(), (std::vector<unsigned char>{0xcf, 0xf0}));
}

TEST(FieldAssignment, MoneyTakesTheFormatPrecisionHalfAwayFromZero) {
  std::unique_ptr<IFldFormat> wide = CreateFieldFormat(L"wide", ftMoney, 0);
  wide->SetPrecision(4);
  std::unique_ptr<IFldFormat> narrow = CreateFieldFormat(L"narrow", ftMoney, 0);
  for (const auto& c : {std::make_pair(L"1.2350", L"1.24"), std::make_pair(L"-1.2350", L"-1.24")}) {
    std::unique_ptr<IField> source = CreateField(*wide, nullptr, nullptr);
    source->Assign(StringView(c.first));
    std::unique_ptr<IField> target = CreateField(*narrow, nullptr, nullptr);
    target->Assign(*source);
    EXPECT_EQ(target->ToString(), c.second);
  }
  std::unique_ptr<IField> from_int = CreateField(*wide, nullptr, nullptr);
  from_int->Assign(7LL);
  EXPECT_EQ(from_int->ToString(), L"7.0000");
}

TEST(FieldAssignment, MoneyPrecisionIsCheckedBeforeTheValueIsStored) {
  std::unique_ptr<IFldFormat> format = CreateFieldFormat(L"m", ftMoney, 0);
  std::unique_ptr<IField> field = CreateField(*format, nullptr, nullptr);
  field->Assign(1LL);
  field->SetChanged(false);
  format->SetPrecision(2000);
  EXPECT_NE(Outcome([&] { field->Assign(5LL); }), L"ok");
  EXPECT_NE(Outcome([&] { field->Assign(2.5); }), L"ok");
  EXPECT_EQ(field->ToString(), L"1.00");
  EXPECT_FALSE(field->IsChanged());
}

TEST(FieldAssignment, FromAnotherFieldOfAnotherType) {
  std::unique_ptr<IField> binary = CreateField(ftBinary);
  binary->AssignBytes({1, 2});
  std::unique_ptr<IField> text = CreateField(ftString);
  EXPECT_EQ(Outcome([&] { text->Assign(*binary); }),
            L"InvalidCastField: Невозможно задать значение полю \"" + kUnnamed + L"\" с типом строка значением поля \"" +
                kUnnamed + L"\" с типом двоичные данные");
  std::unique_ptr<IField> number = CreateField(ftInt16);
  number->Assign(42);
  text->Assign(*number);
  EXPECT_EQ(text->To<std::wstring>(), L"42");
  std::unique_ptr<IField> null_number = CreateField(ftInt64);
  text->Assign(*null_number);
  EXPECT_TRUE(text->IsNull());
}

TEST(FieldAssignment, BoolArraysAndFlags) {
  std::unique_ptr<IFldFormat> format = CreateFieldFormat(L"flags", ftFlags, FieldDictionary{{0, L"a"}}, 0);
  std::unique_ptr<IField> flags = CreateField(*format, nullptr, nullptr);
  OptArray<bool> three{true, boost::none, false};
  flags->Assign(three);
  OptArray<bool> back = flags->To<OptArray<bool>>();
  ASSERT_EQ(back.size(), 32u);
  EXPECT_EQ(back[0], boost::optional<bool>(true));
  EXPECT_EQ(back[1], boost::none);
  EXPECT_EQ(back[2], boost::optional<bool>(false));

  OptArray<bool> long_array;
  for (int i = 0; i < 33; ++i) long_array.push_back(i == 32 ? boost::optional<bool>(true) : boost::none);
  const std::wstring before = flags->ToString();
  EXPECT_NE(Outcome([&] { flags->Assign(long_array); }), L"ok");
  EXPECT_EQ(flags->ToString(), before);
}

struct ReadCase {
  const char* name;
  FieldType type;
  std::function<void(IField&)> fill;
  std::function<std::wstring(const IField&)> read;
  std::wstring expected;
};

template <class T>
std::wstring Text(const T& v) {
  return ToWString(v);
}

TEST(FieldReading, ScalarAndArrayReadersFollowTheMatrix) {
  auto int16 = [](const IField& f) { return Text(f.ToInt16()); };
  auto int32 = [](const IField& f) { return Text(f.ToInt32()); };
  auto int64 = [](const IField& f) { return Text(f.ToInt64()); };
  auto dbl = [](const IField& f) { return Text(f.ToDouble()); };
  auto arr16 = [](const IField& f) { return ToWString(f.ToInt16Array()); };
  auto arr32 = [](const IField& f) { return ToWString(f.ToInt32Array()); };
  auto arrf = [](const IField& f) { return ToWString(f.ToFloatArray()); };
  const ReadCase cases[] = {
      {"8-bit field holding 300", ftInt8, [](IField& f) { f.Assign(300LL); }, int16, L"300"},
      {"64-bit 40000 to 16 bits", ftInt64, [](IField& f) { f.Assign(40000LL); }, int16, kRange},
      {"32766.9 to 16 bits", ftDouble, [](IField& f) { f.Assign(32766.9); }, int16, L"32766"},
      {"32767.0 to 16 bits", ftDouble, [](IField& f) { f.Assign(32767.0); }, int16, kRange},
      {"-32768.0 to 16 bits", ftDouble, [](IField& f) { f.Assign(-32768.0); }, int16, kRange},
      {"integer 32767 to 16 bits", ftInt64, [](IField& f) { f.Assign(32767LL); }, int16, L"32767"},
      {"1e300 to 64 bits", ftDouble, [](IField& f) { f.Assign(1e300); }, int64, kRange},
      {"-2.9 to 64 bits", ftDouble, [](IField& f) { f.Assign(-2.9); }, int64, L"-2"},
      {"2^53-1 to double", ftInt64, [](IField& f) { f.Assign(9007199254740991LL); }, dbl, kRange},
      {"text 42 to 16 bits", ftString, [](IField& f) { f.Assign(StringView(L"42")); }, int16, L"42"},
      {"text 70000 to 32 bits", ftString, [](IField& f) { f.Assign(StringView(L"70000")); }, int32, L"70000"},
      {"text 70000 to 16 bits", ftString, [](IField& f) { f.Assign(StringView(L"70000")); }, int16,
       CastRefused(ftString, ftInt16)},
      {"text 5000000000 to 32 bits", ftString, [](IField& f) { f.Assign(StringView(L"5000000000")); }, int32,
       CastRefused(ftString, ftInt32)},
      {"word to double", ftString, [](IField& f) { f.Assign(StringView(L"word")); }, dbl,
       CastRefused(ftString, ftDouble)},
      {"null text to 64 bits", ftString, [](IField&) {}, int64, CastRefused(ftString, ftInt64)},
      {"null integer to 64 bits", ftInt64, [](IField&) {}, int64, L"FieldReadNull: Чтение значения из пустого поля!"},
      {"8-bit -5 to 64 bits", ftInt8, [](IField& f) { f.Assign(-5LL); }, int64, L"-5"},
      {"16-bit 1234 to 64 bits", ftInt16, [](IField& f) { f.Assign(1234LL); }, int64, L"1234"},
      {"32-bit -70000 to 64 bits", ftInt32, [](IField& f) { f.Assign(-70000LL); }, int64, L"-70000"},
      {"64-bit minimum to 64 bits", ftInt64, [](IField& f) { f.Assign(std::numeric_limits<long long>::min()); }, int64,
       L"-9223372036854775808"},
      {"null 16-bit to 64 bits", ftInt16, [](IField&) {}, int64, L"FieldReadNull: Чтение значения из пустого поля!"},
      {"true to 64 bits", ftBool, [](IField& f) { f.Assign(true); }, int64, L"1"},
      {"text -17 to 64 bits", ftString, [](IField& f) { f.Assign(StringView(L"-17")); }, int64, L"-17"},
      {"money -3.99 to 32 bits", ftMoney, [](IField& f) { f.Assign(StringView(L"-3.99")); }, int32, L"-4"},
      {"money 2.50 to 32 bits", ftMoney, [](IField& f) { f.Assign(StringView(L"2.50")); }, int32, L"3"},
      {"money -2.50 to 32 bits", ftMoney, [](IField& f) { f.Assign(StringView(L"-2.50")); }, int32, L"-2"},
      {"money -3.99 to double", ftMoney, [](IField& f) { f.Assign(StringView(L"-3.99")); }, dbl, L"-3.99"},
      {"identifier from 5", ftObjectId, [](IField& f) { f.Assign(ObjectId(5LL)); }, int64, L"5"},
      {"identifier without key", ftObjectId, [](IField& f) { f.Assign(ObjectId(L"doc", boost::none)); }, int64,
       L"FieldUndefined: Ошибка! Попытка обратиться к неинициализированному атрибуту Key ключевого поля \"" +
           kUnnamed + L"\""},
      {"date to 32 bits", ftDate, [](IField& f) { f.Assign(Date(2020, 1, 1)); }, int32, CastRefused(ftDate, ftInt32)},
      {"array with 70000 to 16 bits", ftInt64Array,
       [](IField& f) { f.Assign(OptArray<long long>{1, boost::none, 70000}); }, arr16, kRange},
      {"array to 16 bits", ftInt64Array, [](IField& f) { f.Assign(OptArray<long long>{1, boost::none, 2}); }, arr16,
       L"1,null,2"},
      {"floating array to 32 bits", ftDoubleArray,
       [](IField& f) { f.Assign(OptArray<double>{1.5, boost::none, -2.5}); }, arr32, L"1,null,-2"},
      {"16777217 to float array", ftInt64Array, [](IField& f) { f.Assign(OptArray<long long>{16777217}); }, arrf,
       kRange},
      {"text array to 32 bits", ftStringArray, [](IField& f) { f.Assign(OptArray<std::wstring>{std::wstring(L"1")}); }, arr32,
       CastRefused(ftStringArray, ftInt32Array)},
  };
  for (const auto& c : cases) {
    std::unique_ptr<IField> field = CreateField(c.type);
    c.fill(*field);
    std::wstring result;
    const std::wstring outcome = Outcome([&] { result = c.read(*field); });
    EXPECT_EQ(outcome == L"ok" ? result : outcome, c.expected) << c.name;

    // The same read of a record's cell, whose type comes from its field
    // format; refusals name the cell.
    auto format = CreateRecordFormat();
    format->Add(L"c", c.type, 0);
    Record row{std::shared_ptr<const RecordFormat>(format)};
    c.fill(row[size_t{0}]);
    const Record& cells = row;
    std::wstring expected = c.expected;
    const std::wstring unnamed = L"\"" + kUnnamed + L"\"";
    if (expected.find(unnamed) != std::wstring::npos) expected.replace(expected.find(unnamed), unnamed.size(), L"\"c\"");
    const std::wstring cell_outcome = Outcome([&] { result = c.read(cells[size_t{0}]); });
    EXPECT_EQ(cell_outcome == L"ok" ? result : cell_outcome, expected) << c.name << " (record cell)";
  }
}

TEST(FieldReading, NarrowArrayViewsAreRefused) {
  for (FieldType type : {ftInt16Array, ftInt32Array, ftInt64Array}) {
    std::unique_ptr<IField> field = CreateField(type);
    field->Assign(OptArray<long long>{1, 2});
    EXPECT_EQ(Outcome([&] { field->As<OptArray<short>>(); }).rfind(L"FieldTypeMismatch: ", 0), 0u) << type;
    EXPECT_EQ(Outcome([&] { field->As<OptArray<int>>(); }).rfind(L"FieldTypeMismatch: ", 0), 0u) << type;
    EXPECT_EQ(ToWString(field->To<OptArray<short>>()), L"1,2");
  }
}

TEST(FieldReading, TypedReadersCheckTheType) {
  std::unique_ptr<IField> number = CreateField(ftDouble);
  number->Assign(3.75);
  EXPECT_EQ(Outcome([&] { IField::FldGetter<short>::To(*number); }),
            L"FieldTypeMismatch: Ошибка! Поле \"" + kUnnamed +
                L"\" имеет тип число вещественное двойной точности отличный от число целое 64 бит! Вы пытаетесь "
                L"работать с неправильным типом поля!");
  EXPECT_EQ(number->To<short>(), 3);
  std::unique_ptr<IField> big = CreateField(ftInt32);
  big->Assign(40000);
  EXPECT_EQ(Outcome([&] { IField::FldGetter<short>::To(*big); }), kRange);
  std::unique_ptr<IField> empty = CreateField(ftInt32);
  EXPECT_EQ(Outcome([&] { empty->To<int>(); }),
            L"FieldReadNull: Ошибка! Произошла попытка доступа к данным поля содержащего неопределённое либо "
            L"NULL-значение! Поле: \"" +
                kUnnamed + L"\" содержит NULL либо не инициализировано!");
  EXPECT_FALSE(empty->Optional<int>());
}

TEST(FieldAppend, EnumeratedElementsAreCollectedOrAppendedInPlace) {
  const std::vector<boost::optional<int>> numbers{1, boost::none, 70000};
  const std::vector<std::wstring> texts{L"5", L"6"};
  const std::vector<std::optional<double>> reals{2.5, std::nullopt};
  const std::vector<std::wstring> none;
  const struct {
    const char* name;
    FieldType type;
    std::function<void(IField&)> before;
    std::function<void(IField&)> append;
    std::wstring expected;
  } cases[] = {
      {"ints into a null 16-bit array", ftInt16Array, [](IField&) {},
       [&](IField& f) {
         GenericContainerEnumeratorImpl<std::vector<boost::optional<int>>> e(numbers);
         f.AppendByEnumerator(e, 3ul);
       },
       L"1,null,70000"},
      {"ints appended in place", ftInt64Array, [](IField& f) { f.Assign(OptArray<long long>{9}); },
       [&](IField& f) {
         GenericContainerEnumeratorImpl<std::vector<boost::optional<int>>> e(numbers);
         f.AppendByEnumerator(e);
       },
       L"9,1,null,70000"},
      {"texts parsed into a null integer array", ftInt32Array, [](IField&) {},
       [&](IField& f) {
         GenericContainerEnumeratorImpl<std::vector<std::wstring>> e(texts);
         f.AppendByEnumerator(e);
       },
       L"5,6"},
      {"texts in place onto an integer array", ftInt64Array, [](IField& f) { f.Assign(OptArray<long long>{1}); },
       [&](IField& f) {
         GenericContainerEnumeratorImpl<std::vector<std::wstring>> e(texts);
         f.AppendByEnumerator(e);
       },
       L"FieldTypeMismatch: Ошибка! Поле \"" + kUnnamed +
           L"\" имеет тип Массив чисел целых 64 бит отличный от Массив текста! Вы пытаетесь работать с "
           L"неправильным типом поля!"},
      {"reals into a null float array", ftFloatArray, [](IField&) {},
       [&](IField& f) {
         GenericContainerEnumeratorImpl<std::vector<std::optional<double>>> e(reals);
         f.AppendByEnumerator(e);
       },
       L"2.5,null"},
      {"nothing into a null array", ftStringArray, [](IField&) {},
       [&](IField& f) {
         GenericContainerEnumeratorImpl<std::vector<std::wstring>> e(none);
         f.AppendByEnumerator(e);
       },
       L""},
  };
  for (const auto& c : cases) {
    std::unique_ptr<IField> field = CreateField(c.type);
    c.before(*field);
    const std::wstring outcome = Outcome([&] { c.append(*field); });
    EXPECT_EQ(outcome == L"ok" ? field->ToString() : outcome, c.expected) << c.name;
  }
}

TEST(FieldAppend, AnotherArrayFieldAndItself) {
  std::unique_ptr<IField> target = CreateField(ftStringArray);
  std::unique_ptr<IField> source = CreateField(ftStringArray);
  target->Append(*source);
  EXPECT_TRUE(target->IsNull());
  source->Assign(OptArray<std::wstring>{std::wstring(L"a"), boost::none});
  target->Append(*source);
  target->Append(*target);
  EXPECT_EQ(target->ToString(), L"\"a\",null,\"a\",null");
  std::unique_ptr<IField> number = CreateField(ftInt64);
  number->Assign(1LL);
  EXPECT_EQ(Outcome([&] { number->Append(*number); }),
            L"Exception: IField::Append is not supported for fields of type число целое 64 бит");
}

}  // namespace
}  // namespace vuri
