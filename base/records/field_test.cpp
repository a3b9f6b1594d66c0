// Fields: life cycle, sharing of value objects, state, checks and
// comparison; field formats: resets, default values, flags, extra data and
// borrowed data.

#include <functional>
#include <memory>
#include <new>
#include <vector>

#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "base/fields/field_factory.h"
#include "base/fields/tri_flags.h"
#include "base/records/field.h"
#include "base/records/fld_format.h"
#include "base/records/test_support.h"
#include "base/strings/enumerator.h"

namespace vuri {
namespace {

using testing::Outcome;

const std::wstring kNotInitialized = L"InterfaceNotInitialized: Интерфейс поля используется до инициализации!";

TEST(Field, EmptyAndBareTypeFields) {
  std::unique_ptr<IField> empty = CreateField();
  EXPECT_FALSE(empty->IsSet());
  EXPECT_FALSE(empty->IsNull());
  EXPECT_TRUE(empty->IsUndefined());
  EXPECT_EQ(Outcome([&] { empty->Type(); }), kNotInitialized);

  std::unique_ptr<IField> int8 = CreateField(ftInt8);
  EXPECT_TRUE(int8->IsNull());
  EXPECT_EQ(int8->Type(), ftInt8);
  EXPECT_EQ(int8->FieldName(), L"поле без имени");
  EXPECT_FALSE(int8->HasFormat());
  EXPECT_EQ(Outcome([&] { int8->Format(); }), L"Exception: Field \"поле без имени\" has no field format");
  EXPECT_EQ(int8->Clone(nullptr)->Type(), ftInt8);

  std::unique_ptr<IField> reserved = CreateField(ftReserved54);
  EXPECT_FALSE(reserved->IsSet());
  EXPECT_NE(Outcome([] { CreateField(static_cast<FieldType>(60)); }), L"ok");
}

// Value objects shared between fields are destroyed once, by their owner,
// whatever the order in which the fields end (checked under ASan with value
// classes that own memory).
TEST(Field, SharedValueObjectsAreDestroyedOnce) {
  const struct {
    FieldType type;
    const wchar_t* first;
    const wchar_t* second;
  } cases[] = {{ftString, L"seven and a text longer than a small buffer", L"eight"},
               {ftMoney, L"7.25", L"8"},
               {ftStringArray, L"\"seven\",null", L"\"eight\""},
               {ftInt64Array, L"1,2,3", L"4"},
               {ftInt64, L"7", L"8"}};
  for (const auto& c : cases) {
    const FieldType type = c.type;
    std::unique_ptr<IFldFormat> format = CreateFieldFormat(L"v", type, 0);
    alignas(std::max_align_t) unsigned char storage[256];
    ASSERT_LE(FieldValueSize(type), sizeof storage);
    std::unique_ptr<IField> owner = CreateField(*format, storage, nullptr);
    owner->Assign(StringView(c.first));
    std::unique_ptr<IField> sharer = CreateField(*owner, false, nullptr, nullptr);
    EXPECT_EQ(sharer->ToString(), owner->ToString()) << type;
    sharer->Assign(StringView(c.second));
    EXPECT_EQ(owner->ToString(), sharer->ToString()) << type;
    { std::unique_ptr<IField> second = CreateField(*sharer, false, nullptr, nullptr); }
    owner.reset();  // the value ends in place; the storage stays
    // The sharer sees a destroyed value and refuses to copy it.
    std::unique_ptr<IField> target = CreateField(type);
    EXPECT_EQ(Outcome([&] { target->Data()->Assign(*sharer->Data()); }),
              L"FieldDataInvalid: Данные поля невалидны! Вероятно поле было уничтожено.")
        << type;
    sharer.reset();
  }
  // A sharer that ends first leaves the owner's value alive.
  std::unique_ptr<IField> owner = CreateField(ftString);
  owner->Assign(StringView(L"kept"));
  { std::unique_ptr<IField> sharer = CreateField(*owner, false, nullptr, nullptr); }
  EXPECT_EQ(owner->To<std::wstring>(), L"kept");
}

TEST(Field, PlacementFieldsInCallerStorageAndOwnStorage) {
  std::unique_ptr<IFldFormat> format = CreateFieldFormat(L"text", ftString, 0);
  alignas(std::max_align_t) unsigned char place[256];
  alignas(std::max_align_t) unsigned char value[256];
  ASSERT_LE(FieldObjectSize(), sizeof place);
  IField* field = CreateField(place, *format, value, nullptr);
  EXPECT_FALSE(field->OwnsData());
  field->Assign(StringView(L"a long text that does not fit a small string buffer at all"));
  std::unique_ptr<IField> clone = field->Clone(nullptr);
  EXPECT_TRUE(clone->OwnsData());
  EXPECT_EQ(Outcome([&] { clone->AssertCopiable(); }),
            L"InterfaceNoncopiable: Ошибка! Объект поля \"text\" содержит свой объём данных и не поддерживает "
            L"копирование по ссылке! Используйте клонирование объекта: IField::Clone()");
  DeleteField(*field);
  EXPECT_EQ(clone->To<std::wstring>(), L"a long text that does not fit a small string buffer at all");
}

TEST(Field, InitWithItsOwnFreedStorageAllocatesAnew) {
  std::unique_ptr<IFldFormat> format = CreateFieldFormat(L"n", ftInt64, 0);
  std::unique_ptr<IField> field = CreateField(ftString);
  void* own = field->Data();
  field->Init(*format, own, nullptr);
  EXPECT_TRUE(field->OwnsData());
  field->Assign(5LL);
  EXPECT_EQ(field->To<long long>(), 5);
}

TEST(Field, NullableReadOnlyMoneyFieldCanBeMade) {
  std::unique_ptr<IFldFormat> format = CreateFieldFormat(L"price", ftMoney, foREAD_ONLY);
  format->SetPrecision(4);
  std::unique_ptr<IField> field;
  ASSERT_EQ(Outcome([&] { field = CreateField(*format, nullptr, nullptr); }), L"ok");
  EXPECT_TRUE(field->IsNull());
  EXPECT_TRUE(field->IsReadOnly());
  EXPECT_FALSE(field->IsChanged());

  std::unique_ptr<IFldFormat> value_only = CreateFieldFormat(L"sum", ftMoney, foVALUE_ONLY);
  value_only->SetPrecision(4);
  std::unique_ptr<IField> zero = CreateField(*value_only, nullptr, nullptr);
  EXPECT_EQ(zero->ToString(), L"0.0000");
  EXPECT_FALSE(zero->IsChanged());
}

TEST(Field, ChecksNameTheFieldAndTypes) {
  std::unique_ptr<IFldFormat> format = CreateFieldFormat(L"qty", ftInt8, foVALUE_ONLY);
  std::unique_ptr<IField> field = CreateField(*format, nullptr, nullptr);
  EXPECT_EQ(Outcome([&] { field->AssertType(ftInt64); }), L"ok");
  EXPECT_EQ(Outcome([&] { field->AssertType(ftInt64, ftString); }),
            L"FieldTypeMismatch: Ошибка! Поле \"qty\" имеет тип число целое 8 бит отличный от типа \"число целое 64 "
            L"бит\" и типа \"строка\"! Вы пытаетесь работать с неправильным типом поля!");
  EXPECT_EQ(Outcome([&] { field->SetNull(); }),
            L"FieldNotNullable: Ошибка! Произошла попытка присвоить NULL-значение полю \"qty\"! Данному полю "
            L"запрещено присваивать NULL!");
  std::unique_ptr<IField> array = CreateField(ftInt64Array);
  EXPECT_EQ(Outcome([&] { array->AssertType(ftInt16Array); }), L"ok");
}

// The typed reads of a field that has no value object report the missing
// value object, not a null value of a field without a name.
TEST(Field, TypedReadsWithoutValueObjectReportIt) {
  std::unique_ptr<IField> empty = CreateField();
  const std::vector<long long> numbers{1, 2};
  const struct {
    const char* name;
    std::function<void()> read;
  } cases[] = {
      {"AssertHasValue", [&] { empty->AssertHasValue(); }},
      {"Ref", [&] { empty->Ref<long long>(); }},
      {"const Ref", [&] { static_cast<const IField&>(*empty).Ref<std::wstring>(); }},
      {"FldGetter", [&] { IField::FldGetter<int>::To(*empty); }},
      {"To", [&] { empty->To<Decimal>(); }},
      {"AppendByEnumerator",
       [&] {
         detail::GenericContainerEnumeratorImpl<std::vector<long long>> e(numbers);
         empty->AppendByEnumerator(e);
       }},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.read), kNotInitialized) << c.name;
}

TEST(Field, EqualityAndOrder) {
  auto make = [](FieldType type, bool not_nullable, long long v, bool set) {
    auto f = CreateField(type, not_nullable);
    if (set) f->Assign(v);
    return f;
  };
  EXPECT_TRUE(make(ftInt8, false, 5, true)->Equal(*make(ftInt64, false, 5, true)));
  EXPECT_FALSE(make(ftInt8, false, 5, true)->Equal(*CreateField(ftString)));
  EXPECT_EQ(Outcome([&] { make(ftInt8, false, 5, true)->Less(*CreateField(ftString)); }),
            L"Exception: Different types cannot be compared using operator<");
  auto null_a = CreateField(ftInt64, false);
  auto null_b = CreateField(ftInt64, true);
  null_b->SetNullUnchecked();
  EXPECT_FALSE(null_a->Equal(*null_b));
  EXPECT_TRUE(null_a->EqualOrBothNull(*null_b));
  auto value = make(ftInt64, false, 1, true);
  EXPECT_TRUE(value->Less(*null_a));
  EXPECT_FALSE(null_a->Less(*value));
  EXPECT_FALSE(value->LessThan(*null_a, false));
  EXPECT_TRUE(null_a->LessThan(*value, false));
  EXPECT_NE(Outcome([&] { make(ftInt8, false, 1, true)->LessThan(*value, false); }), L"ok");
}

TEST(Field, CopyFromNeedsEqualFormats) {
  std::unique_ptr<IFldFormat> a = CreateFieldFormat(L"a", ftInt64, 0);
  std::unique_ptr<IFldFormat> b = CreateFieldFormat(L"b", ftString, 0);
  std::unique_ptr<IFldFormat> ro = CreateFieldFormat(L"a", ftInt64, foREAD_ONLY);
  auto fa = CreateField(*a, nullptr, nullptr);
  auto fb = CreateField(*b, nullptr, nullptr);
  EXPECT_EQ(Outcome([&] { fa->CopyFrom(*fb); }),
            L"FieldFormatMismatch: Невозможно скопировать в поле \"a\" типа \"число целое 64 бит\" значение поля "
            L"\"b\" типа \"строка\": поля имеют различный формат!");
}

TEST(FieldFormat, ResetsAndDefaults) {
  auto format = CreateFieldFormat();
  EXPECT_EQ(Outcome([&] { format->Reset(L"x", static_cast<FieldType>(60), 0); }),
            L"FieldFormatInvalidType: Неверный тип данных для формата поля!");
  EXPECT_FALSE(format->IsInitialized());
  format->Reset(L"m", ftMoney, 0);
  EXPECT_EQ(format->Precision(), 2);
  format->Reset(L"ma", ftMoneyArray, 0);
  EXPECT_EQ(format->Precision(), -1);
  format->Reset(L"l", ftLinkNTo1, 0);
  EXPECT_EQ(format->LinkedTable(), L"");
  EXPECT_EQ(Outcome([&] { format->NestedRecFormat(); }),
            L"FieldFormatInvalidType: Неверный тип данных для формата поля!");

  FieldDictionary dictionary{{1, L"a"}};
  EXPECT_NE(Outcome([&] { format->Reset(StringView(L"f"), ftFlagsMask, std::move(dictionary), 0, nullptr, nullptr); }),
            L"ok");
  EXPECT_EQ(dictionary.Size(), 0u);

  const struct {
    int flags;
    bool has_default;
    std::wstring text;
  } cases[] = {{0, false, L"null"}, {foVALUE_ONLY, true, L"0"}, {foUNDEFINED_BY_DEFAULT, false, L"null"}};
  for (const auto& c : cases) {
    auto f = CreateFieldFormat(L"n", ftInt64, c.flags);
    EXPECT_EQ(f->HasDefaultValue(), c.has_default) << c.flags;
    EXPECT_EQ(f->CreateDefaultField(nullptr)->ToString(), c.text) << c.flags;
  }
}

TEST(FieldFormat, FlagChangesRebuildTheDefault) {
  auto format = CreateFieldFormat(L"n", ftInt64, 0);
  auto five = CreateField(ftInt64);
  five->Assign(5LL);
  format->SetByDefault(*five, true, nullptr);
  format->SetValueOnly(true);
  EXPECT_EQ(format->CreateDefaultField(nullptr)->ToString(), L"5");
  format->SetFlag(0, true);
  EXPECT_EQ(format->CreateDefaultField(nullptr)->ToString(), L"0");

  auto uuid = CreateFieldFormat(L"u", ftInt64, foNEW_UUID_BY_DEFAULT);
  uuid->SetByDefault(*five, true, nullptr);
  EXPECT_FALSE(uuid->HasDefaultValue());
  EXPECT_EQ(uuid->CreateDefaultField(nullptr)->ToString(), L"5");
  auto now = CreateFieldFormat(L"d", ftDate, foNOW_BY_DEFAULT);
  EXPECT_TRUE(now->HasDefaultValue());
  EXPECT_TRUE(now->CreateDefaultField(nullptr)->IsNotNull());
}

// The flag set as a writable reference, the node kind of a field and the
// array form of three-state flags.
TEST(FieldFormat, WritableFlagsNodeKindsAndFlagArrays) {
  auto format = CreateFieldFormat(L"n", ftInt64, 0);
  auto five = CreateField(ftInt64);
  five->Assign(5LL);
  format->SetByDefault(*five, true, nullptr);
  format->Flags() |= foPRIMARY_KEY | foVALUE_ONLY;
  EXPECT_TRUE(format->IsPrimaryKey());
  EXPECT_TRUE(format->IsValueOnly());
  const IFldFormat& const_format = *format;
  EXPECT_EQ(&const_format.Flags(), &format->Flags());
  // A change through the reference leaves the default as it is.
  EXPECT_EQ(format->CreateDefaultField(nullptr)->ToString(), L"5");

  struct Case {
    const char* name;
    FieldType type;
    std::function<void(IField&)> set;
    std::wstring kind;
  };
  const Case cases[] = {
      {"null bool", ftBool, [](IField&) {}, L"leaf"},
      {"true", ftBool, [](IField& f) { f.Assign(true); }, L"branch"},
      {"false", ftBool, [](IField& f) { f.Assign(false); }, L"hidden branch"},
      {"null text", ftString, [](IField&) {}, L"leaf"},
      {"text", ftString, [](IField& f) { f.Assign(StringView(L"x")); }, L"FieldTypeMismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = CreateField(c.type);
    c.set(*field);
    std::wstring kind;
    const std::wstring outcome = Outcome([&] {
      const IField& f = *field;
      const bool branch = f.IsBranch();
      const bool hidden = f.IsHiddenBranch();
      const bool leaf = f.IsLeaf();
      EXPECT_EQ(int{branch} + int{hidden} + int{leaf}, 1);
      kind = branch ? L"branch" : hidden ? L"hidden branch" : L"leaf";
    });
    EXPECT_EQ(outcome == L"ok" ? kind : outcome.substr(0, outcome.find(L':')), c.kind);
  }

  TriFlags flags;
  flags.Set(0, true);
  flags.Set(2, false);
  const OptArray<bool> array = flags.ToArray();
  ASSERT_EQ(array.Items().size(), 32u);
  EXPECT_EQ(array.Items()[0], boost::optional<bool>(true));
  EXPECT_EQ(array.Items()[1], boost::none);
  EXPECT_EQ(array.Items()[2], boost::optional<bool>(false));
  EXPECT_EQ(array.Items()[31], boost::none);
}

TEST(FieldFormat, DictionaryLookups) {
  auto format = CreateFieldFormat(L"kind", ftEnum, FieldDictionary{{1, L"one"}, {3, L"three"}}, 0);
  format->AddToDictionary(2, L"one");  // the name exists: not added
  EXPECT_EQ(format->DictionarySize(), 2u);
  EXPECT_EQ(format->IndexByName(L"three"), 3);
  EXPECT_EQ(Outcome([&] { format->NameByIndex(7); }),
            L"ValueIsOutOfRange: В поле \"kind\" индексу \"7\" не соответствует ни одно имя из словаря "
            L"флагов/перечисляемого.");
}

TEST(FieldFormat, EqualityComparesDataNotDefaults) {
  auto a = CreateFieldFormat(L"m", ftMoney, 0);
  auto b = CreateFieldFormat(L"m", ftMoney, 0);
  EXPECT_TRUE(a->Equal(*b));
  b->SetPrecision(4);
  EXPECT_FALSE(a->Equal(*b));
  auto c = CreateFieldFormat(L"m", ftMoney, foTEXT);
  EXPECT_FALSE(a->Equal(*c));
  auto five = CreateField(ftMoney);
  five->Assign(5LL);
  auto d = CreateFieldFormat(L"m", ftMoney, 0);
  d->SetByDefault(*five, true, nullptr);
  EXPECT_TRUE(a->Equal(*d));
}

TEST(FieldFormat, CanHoldAndCompatibleTypes) {
  auto f7 = CreateFieldFormat(L"f", ftFloat, 0);
  EXPECT_TRUE(f7->CanHold(16777215));
  EXPECT_FALSE(f7->CanHold(16777216));
  auto f3 = CreateFieldFormat(L"b", ftInt8, 0);
  EXPECT_TRUE(f3->CanHold(126.9f));
  EXPECT_FALSE(f3->CanHold(127.0f));
  EXPECT_FALSE(f3->CanHold(-128.0f));
  EXPECT_FALSE(f3->CanHold(static_cast<short>(200)));
  EXPECT_FALSE(f3->CanHold(L"abc"));
  EXPECT_TRUE(f3->CanHold(L"12"));
  auto f14 = CreateFieldFormat(L"e", ftEnum, FieldDictionary(), 0);
  EXPECT_FALSE(f14->CanHold(static_cast<signed char>(-1)));
  EXPECT_FALSE(CreateFieldFormat()->CanHold(L"1"));

  auto flags = CreateFieldFormat(L"f", ftFlags, FieldDictionary(), 0);
  for (FieldType t : {ftUntyped, ftString, ftBoolArray}) EXPECT_TRUE(flags->IsCompatibleType(t)) << t;
  EXPECT_TRUE(CreateFieldFormat(L"id", ftObjectId, 0)->IsCompatibleType(ftString));
  EXPECT_FALSE(CreateFieldFormat(L"s", ftString, 0)->IsCompatibleType(ftObjectId));
}

// Borrowed format data and default values stay the lender's: the borrower
// never destroys them, whichever ends first (checked under ASan).
TEST(FieldFormat, ShallowCopiesAndSharedDataAreNotDestroyedByTheBorrower) {
  for (FieldType type : {ftString, ftMoney, ftStringArray, ftEnum, ftLinkNTo1}) {
    auto lender = CreateFieldFormat(L"a long field name that lives on the heap", type, foVALUE_ONLY);
    {
      auto borrower = CreateFieldFormat(*lender, false, nullptr, false, nullptr);
      EXPECT_TRUE(borrower->Equal(*lender)) << type;
      EXPECT_EQ(borrower->Name(), lender->Name());
      auto sharer = CreateFieldFormat();
      sharer->ShareData(*lender);
      EXPECT_EQ(sharer->Type(), type);
      borrower->Clear();
    }
    EXPECT_EQ(lender->Name(), L"a long field name that lives on the heap");
    EXPECT_EQ(lender->CreateDefaultField(nullptr)->IsNotNull(), true);
  }
  auto lender = CreateFieldFormat(L"late", ftString, 0);
  auto borrower = CreateFieldFormat(*lender, false, nullptr, false, nullptr);
  lender.reset();
  borrower.reset();
}

TEST(FieldFormat, DeepCopiesAreIndependent) {
  auto source = CreateFieldFormat(L"kind", ftEnum, FieldDictionary{{1, L"one"}}, 0);
  auto copy = CreateFieldFormat(*source, true, nullptr, true, nullptr);
  copy->AddToDictionary(2, L"two");
  EXPECT_EQ(source->DictionarySize(), 1u);
  EXPECT_EQ(copy->DictionarySize(), 2u);
  alignas(std::max_align_t) unsigned char place[512];
  ASSERT_LE(FieldFormatObjectSize(), sizeof place);
  IFldFormat* placed = source->CloneTo(place, nullptr, nullptr);
  EXPECT_TRUE(placed->Equal(*source));
  DeleteFieldFormat(*placed);
}

}  // namespace
}  // namespace vuri
