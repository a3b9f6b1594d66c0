// The field storage of records: a record built over a format keeps its
// fields and values in one allocation with its bookkeeping, and moves them
// out when its field list grows or shrinks. Whatever the way the storage
// was made, values survive those changes and copies stay apart.

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/fields/field_values.h"
#include "base/records/record.h"
#include "base/records/record_set.h"

namespace vuri {
namespace {

std::shared_ptr<const RecordFormat> ThreeColumns() {
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64);
  format->Add(L"name", ftString);
  format->Add(L"ratio", ftDouble);
  return format;
}

void FillThree(Record& r) {
  r[size_t{0}].Assign(7LL);
  r[size_t{1}].Assign(StringView(L"семь и ещё немного текста, чтобы строка жила в куче"));
  r[size_t{2}].Assign(0.25);
}

const wchar_t kThree[] = L"{id: 7, name: \"семь и ещё немного текста, чтобы строка жила в куче\", ratio: 0.25}";

TEST(RecordStorage, ValuesSurviveFieldListChangesWhateverMadeTheStorage) {
  struct Case {
    const char* name;
    std::function<Record()> make;  // a record with the three filled columns and its own format
  } cases[] = {
      {"built over a copied format",
       [] {
         Record r(ThreeColumns(), nullptr, true);
         FillThree(r);
         return r;
       }},
      {"deep copy of a filled record",
       [] {
         Record source(ThreeColumns(), nullptr, true);
         FillThree(source);
         return Record(source, true, nullptr, true, nullptr);
       }},
      {"copy of a record over a shared format",
       [] {
         Record source(ThreeColumns());
         FillThree(source);
         return Record(source);
       }},
      {"copy of a record-set row",
       [] {
         RecordSet set(ThreeColumns(), L"");
         const Record blank(set.Format());
         Record& row = set.AddRow(blank);
         FillThree(row);
         return Record(set.Row(0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record r = c.make();
    ASSERT_TRUE(r.IsOwnFormat());
    EXPECT_EQ(r.ToString(), kThree);
    const Record before_changes(r, true, nullptr, true, nullptr);

    // Past the room the storage was built with: every field moves.
    r.AddInt64(L"a", 1);
    r.AddString(L"b", L"второе добавленное поле, тоже длинное");
    r.AddBoolean(L"c", true);
    EXPECT_EQ(r.ToString(), L"{id: 7, name: \"семь и ещё немного текста, чтобы строка жила в куче\", ratio: 0.25, "
                            L"a: 1, b: \"второе добавленное поле, тоже длинное\", c: true}");
    r.Remove(L"name");
    r.Remove(L"a");
    EXPECT_EQ(r.ToString(), L"{id: 7, ratio: 0.25, b: \"второе добавленное поле, тоже длинное\", c: true}");
    r[L"b"].Assign(StringView(L"после удаления"));
    EXPECT_EQ(r[L"b"].To<std::wstring>(), L"после удаления");

    const Record copy(r, true, nullptr, true, nullptr);
    r[L"id"].Assign(8LL);
    EXPECT_EQ(copy[L"id"].To<long long>(), 7);
    EXPECT_EQ(before_changes.ToString(), kThree);
    EXPECT_EQ(before_changes.Count(), 3u);
  }
}

TEST(RecordStorage, RowsOfASetAreApart) {
  RecordSet set(ThreeColumns(), L"");
  const Record blank(set.Format());
  for (long long i = 0; i < 50; ++i) {
    Record& row = set.AddRow(blank);
    row[size_t{0}].Assign(i);
    row[size_t{1}].Assign(StringView(std::wstring(static_cast<size_t>(i) + 1, L'ж')));
  }
  EXPECT_TRUE(blank[size_t{0}].IsNull());
  for (size_t i = 0; i < set.Size(); ++i) {
    EXPECT_EQ(set.Row(i)[size_t{0}].To<long long>(), static_cast<long long>(i));
    EXPECT_EQ(set.Row(i)[size_t{1}].To<std::wstring>(), std::wstring(i + 1, L'ж'));
    EXPECT_TRUE(set.Row(i)[size_t{2}].IsNull());
  }
}

// One column of each kind of value a row copy handles apart: plain values
// (copied by their bytes), values with memory of their own, nested records,
// and the states a value may be in.
struct CopyColumn {
  const wchar_t* name;
  FieldType type;
  int flags;
  std::function<void(IField&)> fill;  // the value (and state) of the source row
};

const std::vector<CopyColumn>& CopyColumns() {
  static const std::vector<CopyColumn> columns = {
      {L"flag", ftBool, 0, [](IField& f) { f.Assign(true); }},
      {L"small", ftInt8, 0, [](IField&) {}},  // null
      {L"big", ftInt64, 0,
       [](IField& f) {
         f.Assign(1LL << 40);
         f.SetChanged(false);
       }},
      {L"ratio", ftDouble, 0, [](IField& f) { f.SetUndefined(); }},
      {L"single", ftFloat, 0, [](IField& f) { f.Assign(0.5f); }},
      {L"text", ftString, 0,
       [](IField& f) { f.Assign(StringView(L"текст, которому мало места внутри строки: он живёт в куче")); }},
      {L"money", ftMoney, 0, [](IField& f) { f.Assign(StringView(L"12.34")); }},
      {L"texts", ftStringArray, 0,
       [](IField& f) { f.Assign(OptArray<std::wstring>{std::wstring(L"а"), std::wstring(40, L'б')}); }},
      {L"fixed", ftInt32, foREAD_ONLY, [](IField&) {}},
      {L"never_null", ftInt64, foVALUE_ONLY, [](IField& f) { f.Assign(5LL); }},
      {L"later", ftDate, foUNDEFINED_AT_START, [](IField&) {}},
      {L"cents", ftMoney, foVALUE_ONLY, [](IField&) {}},
      {L"own_storage", ftInt64, 0,
       [](IField& f) {
         // A value the field allocated itself, outside the row's block.
         f.Init(f.Format(), nullptr, nullptr);
         f.Assign(9LL);
       }},
      {L"nested", ftRecord, 0,
       [](IField& f) {
         Record inner;
         inner.AddString(L"inner", L"вложенная запись");
         f.Assign(inner);
       }},
  };
  return columns;
}

TEST(RecordStorage, RowCopiesKeepEveryValueStateAndFieldFormat) {
  auto format = CreateRecordFormat();
  for (const CopyColumn& c : CopyColumns()) format->Add(StringView(c.name), c.type, c.flags);
  RecordSet set(format, L"");
  const Record blank(set.Format());
  Record& source = set.AddRow(blank);
  for (const CopyColumn& c : CopyColumns()) c.fill(source[c.name]);
  const Record source_before(source, true, nullptr, true, nullptr);

  Record over_format(source, true, nullptr, false, nullptr);
  // Built field by field over a format of its own: what a new row must be.
  const Record new_over_own(set.Format(), nullptr, true);
  Record* copies[] = {&set.AddRow(source), &over_format, &set.AddRow(blank), &set.AddRow()};
  for (size_t k = 0; k < std::size(copies); ++k) {
    SCOPED_TRACE(k);
    const Record& from = k == 0 || k == 1 ? source : k == 2 ? blank : new_over_own;
    const Record& copy = *copies[k];
    ASSERT_TRUE(copy.UsesFormatObject(set.Format().get()));
    for (size_t i = 0; i < format->Count(); ++i) {
      SCOPED_TRACE(format->FieldName(i));
      ASSERT_TRUE(copy[i].IsSet());
      EXPECT_EQ(&copy[i].Format(), &set.Format()->GetUnchecked(i));
      EXPECT_EQ(copy[i].Data()->State(), from[i].Data()->State());
      EXPECT_NE(copy[i].Data(), from[i].Data());
      EXPECT_TRUE(copy[i].Data()->IsEqual(*from[i].Data()));
    }
  }
  const auto& nested = static_cast<const FieldValue<std::shared_ptr<Record>>&>(*(*copies[0])[L"nested"].Data());
  const auto& source_nested = static_cast<const FieldValue<std::shared_ptr<Record>>&>(*source[L"nested"].Data());
  EXPECT_NE(nested.Ref().get(), source_nested.Ref().get());

  // The copies change apart from their source.
  for (Record* copy : copies) {
    (*copy)[L"flag"].Assign(false);
    (*copy)[L"text"].Assign(StringView(L"другой"));
    (*copy)[L"own_storage"].Assign(10LL);
  }
  EXPECT_EQ(source.ToString(), source_before.ToString());
  EXPECT_EQ(set.Row(1)[L"text"].To<std::wstring>(), L"другой");
}

// New rows of a set take the defaults their field formats hold when each
// row is made, as a record built field by field over its own format does.
TEST(RecordStorage, NewRowsTakeTheDefaultsTheirFieldFormatsHoldNow) {
  auto format = CreateRecordFormat();
  format->Add(L"plain", ftInt64);
  format->Add(L"given", ftInt64);
  format->Add(L"null_default", ftString);
  format->Add(L"fixed", ftInt32, foREAD_ONLY);
  format->Add(L"today", ftDate, foNOW_BY_DEFAULT);
  const auto set_default = [&format](size_t i, long long value, bool null) {
    std::unique_ptr<IField> field = CreateField(format->TypeOf(i));
    if (!null) field->Assign(value);
    (*format)[i].SetByDefault(*field, true, nullptr);
  };
  set_default(1, 5, false);
  set_default(2, 0, true);
  set_default(3, 0, true);
  RecordSet set(format, L"");
  const Record& first = set.AddRow();
  const Record first_field_by_field(set.Format(), nullptr, true);
  set_default(1, 9, false);
  const Record& second = set.AddRow();
  const Record second_field_by_field(set.Format(), nullptr, true);
  for (const auto& [row, field_by_field] :
       {std::make_pair(&first, &first_field_by_field), std::make_pair(&second, &second_field_by_field)}) {
    for (size_t i = 0; i < format->Count(); ++i) {
      SCOPED_TRACE(format->FieldName(i));
      ASSERT_TRUE((*row)[i].IsSet());
      EXPECT_EQ(&(*row)[i].Format(), &format->GetUnchecked(i));
      EXPECT_EQ((*row)[i].Data()->State(), (*field_by_field)[i].Data()->State());
      EXPECT_EQ((*row)[i].ToString(), (*field_by_field)[i].ToString());
    }
  }
  EXPECT_TRUE(first[L"plain"].IsNull());
  EXPECT_EQ(first[L"given"].To<long long>(), 5);
  EXPECT_EQ(second[L"given"].To<long long>(), 9);
  EXPECT_TRUE(second[L"null_default"].IsNull());
  EXPECT_TRUE(second[L"fixed"].IsNull());
  EXPECT_TRUE(second[L"fixed"].IsReadOnly());
  EXPECT_TRUE(second[L"today"].IsNotNull());
}

TEST(RecordStorage, CopiesFollowTheFormatThroughChangesOfItsFields) {
  Record r;
  r.AddInt64(L"id", 1);
  r.AddString(L"name", L"первое имя, длинное настолько, чтобы жить в куче");
  r.AddDouble(L"ratio", 0.5);
  const std::function<void()> changes[] = {
      [] {},
      [&r] { r.AddBoolean(L"flag", true); },
      [&r] { r.Reserve(40); },
      [&r] { r.Remove(L"name"); },
      [&r] { r.RenameField(L"ratio", L"share"); },
      [&r] {
        for (int i = 0; i < 20; ++i) r.AddInt32(L"n" + std::to_wstring(i), i);
      },
      [&r] { r.Remove(std::vector<size_t>{0, 3, 5}); },
  };
  for (size_t k = 0; k < std::size(changes); ++k) {
    SCOPED_TRACE(k);
    changes[k]();
    // Over the very same format object, twice: the second copy finds the
    // format's layout made by the first.
    for (int twice = 0; twice < 2; ++twice) {
      const Record copy(r, true, nullptr, false, nullptr);
      ASSERT_TRUE(copy.UsesFormatObject(r.Format().get()));
      EXPECT_EQ(copy.ToString(), r.ToString());
      for (size_t i = 0; i < r.Count(); ++i) EXPECT_EQ(&copy[i].Format(), &r.Format()->GetUnchecked(i));
    }
  }
}

// A field format reset in place through the format's mutable access may
// change the field's type: copies made after that follow the new type.
TEST(RecordStorage, CopiesFollowAFieldFormatResetInPlace) {
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64);
  format->Add(L"name", ftString);
  const std::shared_ptr<const RecordFormat> shared = format;
  Record old_row(shared);
  old_row[size_t{0}].Assign(3LL);
  EXPECT_NO_THROW(Record(old_row, true, nullptr, false, nullptr));  // the layout is made

  auto doubles = CreateRecordFormat();
  doubles->Add(L"id", ftDouble);
  (*format)[0].CopyFrom((*doubles)[0], true, nullptr, true, nullptr);
  // The old row still holds an integer value where the format now says
  // double: its copy is refused, as a copy of a mismatched value always is.
  EXPECT_THROW(Record(old_row, true, nullptr, false, nullptr), std::bad_cast);
  // So is a row of a set made from it; nothing of the row stays.
  RecordSet set(shared, L"");
  EXPECT_THROW(set.AddRow(old_row), std::bad_cast);
  EXPECT_EQ(set.Size(), 0u);
  Record new_row(shared);
  new_row[size_t{0}].Assign(0.5);
  const Record copy(new_row, true, nullptr, false, nullptr);
  EXPECT_EQ(copy[size_t{0}].Type(), ftDouble);
  EXPECT_EQ(copy[size_t{0}].To<double>(), 0.5);
}

// A field reset in place to a type whose value takes more room than the old
// one: records made after that, over the format or over a copy of it, give
// every field room for its value.
TEST(RecordStorage, AFieldFormatResetToALargerTypeGetsTheRoomOfItsValue) {
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64);
  format->Add(L"flag", ftBool);
  auto texts = CreateRecordFormat();
  texts->Add(L"id", ftString);
  (*format)[0].CopyFrom((*texts)[0], true, nullptr, true, nullptr);
  ASSERT_EQ(format->TypeOf(0), ftString);
  EXPECT_GE(format->RecordSize(), ValueSlotSize(ftString) + ValueSlotSize(ftBool));
  const std::wstring long_text(100, L'ж');
  const std::shared_ptr<const RecordFormat> shared = format;
  for (const bool own_copy : {false, true}) {
    Record row(shared, nullptr, own_copy);
    row[size_t{0}].Assign(StringView(long_text));
    row[size_t{1}].Assign(true);
    const Record copy(row, true, nullptr, own_copy, nullptr);
    EXPECT_EQ(copy[size_t{0}].To<std::wstring>(), long_text) << own_copy;
    EXPECT_TRUE(copy[size_t{1}].To<bool>()) << own_copy;
  }
  // Rows of a set lie next to each other: each one's values stay in its room.
  RecordSet set(shared, L"");
  for (int k = 0; k < 2; ++k) {
    Record& row = set.AddRow();
    row[size_t{0}].Assign(StringView(long_text));
    row[size_t{1}].Assign(true);
    set.AddRow(row);
  }
  ASSERT_EQ(set.Size(), 4u);
  for (size_t k = 0; k < set.Size(); ++k) {
    EXPECT_EQ(set.Row(k)[size_t{0}].To<std::wstring>(), long_text) << k;
    EXPECT_TRUE(set.Row(k)[size_t{1}].To<bool>()) << k;
  }
  const std::shared_ptr<RecordFormat> copied = CreateRecordFormat(*format, false, nullptr);
  EXPECT_EQ(copied->RecordSize(), format->RecordSize());
  Record over_copy{std::shared_ptr<const RecordFormat>(copied)};
  over_copy[size_t{0}].Assign(StringView(long_text));
  over_copy[size_t{1}].Assign(true);
  EXPECT_EQ(over_copy[size_t{0}].To<std::wstring>(), long_text);
}

}  // namespace
}  // namespace vuri
