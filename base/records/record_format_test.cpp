#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "base/fields/field_factory.h"
#include "base/records/record_format.h"
#include "base/strings/enumerator.h"
#include "base/records/test_support.h"

namespace vuri {
namespace {

using testing::Outcome;

// The hash of a name as the index computes it, written out independently.
uint64_t NameHash(const std::wstring& name) {
  uint64_t h = 0;
  for (wchar_t c : name) h = h * 65599u + static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(c)));
  return h ^ (h >> 16);
}

TEST(RecordFormat, NamesAreExactAndUnique) {
  RecordFormat format;
  format.Add(L"Name", ftString);
  format.Add(L"name", ftInt64);
  format.Add(L"", ftBool);
  EXPECT_EQ(format.IndexByName(L"name"), 1u);
  EXPECT_EQ(format.IndexByName(L""), 2u);
  EXPECT_EQ(StringView(L"").hash(), 0u);
  EXPECT_EQ(StringView(L"Name").hash(), NameHash(L"Name"));

  const size_t size = format.RecordSize();
  EXPECT_EQ(Outcome([&] { format.Add(L"name", ftDate); }),
            L"Exception: Ошибка! Поле с именем \"name\" уже входит в формат записи!");
  EXPECT_EQ(Outcome([&] { format.Add(L"date", static_cast<FieldType>(60)); }),
            L"FieldFormatInvalidType: Неверный тип данных для формата поля!");
  EXPECT_EQ(format.Count(), 3u);
  EXPECT_EQ(format.RecordSize(), size);
  EXPECT_EQ(format.TestName(L"date"), 3u);
  format.Add(L"date", ftDate);
  EXPECT_EQ(format.IndexByName(L"date"), 3u);
  EXPECT_EQ(Outcome([&] { format.IndexByName(L"absent"); }),
            L"FieldNameNotFound: Ошибка! Имя поля \"absent\" не найдено в формате записи!");
  EXPECT_EQ(Outcome([&] { format[4]; }),
            L"ValueIsOutOfRange: Индекс 4 выходит за пределы количества полей записи: 4");
}

TEST(RecordFormat, NamesWithEqualHashesAreBothFound) {
  // Two-character names a·65599 + b collide when the first differs by one
  // and the second by 65599.
  const std::wstring first{wchar_t(0x10), wchar_t(70000)};
  const std::wstring second{wchar_t(0x11), wchar_t(70000 - 65599)};
  ASSERT_EQ(NameHash(first), NameHash(second));
  RecordFormat format;
  format.Add(first, ftInt64);
  format.Add(second, ftString);
  EXPECT_EQ(format.IndexByName(first), 0u);
  EXPECT_EQ(format.IndexByName(second), 1u);
  format.Remove(first);
  EXPECT_EQ(format.IndexByName(second), 0u);
}

// Every field keeps name, type, flags, format data and default value across
// the moves of the areas while fields are added one by one.
TEST(RecordFormat, FieldsSurviveEveryMoveOfTheAreas) {
  RecordFormat format;
  auto seven = CreateField(ftInt64);
  seven->Assign(7LL);
  const FieldType types[] = {ftInt64, ftString, ftMoney, ftEnum, ftLinkNTo1, ftStringArray, ftDate, ftMoneyArray};
  for (int i = 0; i < 40; ++i) {
    const FieldType type = types[i % 8];
    const std::wstring name = L"f" + std::to_wstring(i);
    if (type == ftEnum) {
      format.Add(StringView(name), type, FieldDictionary{{i, L"v" + std::to_wstring(i)}}, foVALUE_ONLY);
    } else if (type == ftLinkNTo1) {
      format.Add(StringView(name), type, StringView(L"table" + std::to_wstring(i)), 0);
    } else if (type == ftMoney) {
      format.Add(StringView(name), type, PrecisionSetter{i % 5}, 0);
    } else {
      format.Add(StringView(name), type, i % 2 ? static_cast<int>(foREAD_ONLY) : 0);
    }
    if (type == ftInt64) format[i].SetByDefault(*seven, true, nullptr);
  }
  format.Reserve(100);
  size_t value_bytes = 0;
  for (int i = 0; i < 40; ++i) {
    const IFldFormat& f = format[i];
    const FieldType type = types[i % 8];
    EXPECT_EQ(f.Name(), L"f" + std::to_wstring(i));
    EXPECT_EQ(f.Type(), type);
    if (type == ftEnum) {
      EXPECT_EQ(f.NameByIndex(i), L"v" + std::to_wstring(i));
      EXPECT_EQ(f.CreateDefaultField(nullptr)->To<int>(), i);
    } else if (type == ftLinkNTo1) {
      EXPECT_EQ(f.LinkedTable(), L"table" + std::to_wstring(i));
    } else if (type == ftMoney) {
      EXPECT_EQ(f.Precision(), i % 5);
    } else {
      EXPECT_EQ(f.IsReadOnly(), i % 2 == 1) << i;
    }
    if (type == ftInt64) {
      EXPECT_EQ(f.CreateDefaultField(nullptr)->To<long long>(), 7);
    }
    value_bytes += ValueSlotSize(type);
  }
  EXPECT_GE(format.RecordSize(), value_bytes);
  RecordFormat copy(format);
  EXPECT_TRUE(copy == format);
}

TEST(RecordFormat, BuiltFromFieldFormatsIsPacked) {
  std::vector<std::unique_ptr<IFldFormat>> formats;
  formats.push_back(CreateFieldFormat(L"a", ftInt64, 0));
  formats.push_back(CreateFieldFormat(L"b", ftString, 0));
  RecordFormat format(formats);
  EXPECT_EQ(format.RecordSize(), ValueSlotSize(ftInt64) + ValueSlotSize(ftString));
  formats.push_back(CreateFieldFormat(L"a", ftDate, 0));
  EXPECT_EQ(Outcome([&] { RecordFormat duplicate(formats); }),
            L"Exception: Ошибка! Поле с именем \"a\" уже присутствует в формате записи!");
}

TEST(RecordFormat, RemoveRenameAndLists) {
  auto make = [] {
    RecordFormat f;
    for (const wchar_t* n : {L"a", L"b", L"c", L"d", L"e"}) f.Add(n, ftInt64);
    return f;
  };
  RecordFormat format = make();
  format.Remove(1);
  EXPECT_EQ(format.IndexByName(L"c"), 1u);
  EXPECT_EQ(format.TestName(L"b"), 4u);

  RecordFormat listed = make();
  listed.Remove(std::vector<size_t>{2, 2, 0});
  EXPECT_EQ(listed.Count(), 3u);
  EXPECT_EQ(listed.FieldName(0), L"b");
  EXPECT_EQ(listed.FieldName(1), L"d");
  listed.Remove(std::vector<size_t>{});
  EXPECT_EQ(Outcome([&] { listed.Remove(std::vector<size_t>{3}); }),
            L"ValueIsOutOfRange: Индекс 3 выходит за пределы количества полей записи: 3");
  EXPECT_EQ(listed.Count(), 3u);

  RecordFormat renamed = make();
  renamed.SetFieldName(0, L"a");
  EXPECT_EQ(Outcome([&] { renamed.RenameField(L"a", L"b"); }),
            L"Exception: Ошибка! Поле с именем \"b\" уже присутствует в формате записи!");
  renamed[0].SetName(StringView(L"z"));
  EXPECT_EQ(renamed.IndexByName(L"z"), 0u);
  EXPECT_EQ(renamed.TestName(L"a"), 5u);
  EXPECT_NE(Outcome([&] { renamed[1].SetName(StringView(L"c")); }), L"ok");
  EXPECT_EQ(renamed.FieldName(1), L"b");

  RecordFormat other = make();
  other.SetName(L"other");
  EXPECT_TRUE(other == make());
}

// A name found once is tried first the next time: every change of the
// format in between must still give each name its current position, and a
// removed or renamed name none.
TEST(RecordFormat, LookupsAfterEachChangeOfTheFormat) {
  RecordFormat format;
  for (const wchar_t* n : {L"a", L"b", L"c", L"d"}) format.Add(n, ftInt64);
  struct Step {
    const char* change;
    std::function<void()> apply;
    std::vector<std::pair<const wchar_t*, size_t>> expected;  // count: absent
  };
  const std::vector<Step> steps = {
      {"none", [] {}, {{L"c", 2}, {L"c", 2}, {L"a", 0}, {L"d", 3}}},
      {"remove the first", [&] { format.Remove(size_t{0}); }, {{L"d", 2}, {L"a", 3}, {L"b", 0}, {L"c", 1}}},
      {"rename the one found last", [&] { format.SetFieldName(1, L"x"); }, {{L"c", 3}, {L"x", 1}, {L"b", 0}}},
      {"add one before the rest in the index", [&] { format.Add(L"0", ftString); }, {{L"x", 1}, {L"0", 3}, {L"d", 2}}},
      {"remove the one found last", [&] { format.Remove(size_t{2}); }, {{L"d", 3}, {L"0", 2}, {L"b", 0}, {L"x", 1}}},
  };
  for (const Step& step : steps) {
    step.apply();
    for (const auto& [name, position] : step.expected) {
      EXPECT_EQ(format.TestName(name), position) << step.change << ": " << std::wstring(name);
      if (position < format.Count()) {
        EXPECT_EQ(format.FieldName(format.IndexByName(name)), name) << step.change;
      }
    }
  }
}

// The name found last is compared whole with the name asked for: a name
// that only starts or ends like it, or that holds a terminating character
// inside, is another name. An array's name ends at its first terminating
// character, wherever that lies in the array.
TEST(RecordFormat, NameFoundLastIsComparedWhole) {
  RecordFormat format;
  const std::wstring with_nul(L"i\0d", 3);
  wchar_t longer_buffer[8] = L"id";
  const wchar_t exact_buffer[4] = L"idx";
  wchar_t long_buffer[20] = L"наименование";
  for (const std::wstring& n : {std::wstring(L"id"), std::wstring(L"idx"), std::wstring(L"i"), with_nul,
                                std::wstring(L"наименование"), std::wstring(L"наименовани1")}) {
    format.Add(n, ftInt64);
  }
  const struct {
    std::function<size_t()> lookup;
    const char* what;
    size_t expected;  // SIZE_MAX: not found
  } cases[] = {
      {[&] { return format.IndexByName(L"idx"); }, "idx", 1},
      {[&] { return format.IndexByName(L"id"); }, "id after idx", 0},
      {[&] { return format.IndexByName(L"idx"); }, "idx after id", 1},
      {[&] { return format.IndexByName(L"i"); }, "i after idx", 2},
      {[&] { return format.IndexByName(StringView(with_nul)); }, "i, nul, d", 3},
      {[&] { return format.IndexByName(L"i"); }, "terminated i after i, nul, d", 2},
      {[&] { return format.IndexByName(StringView(L"id", 1)); }, "view of i", 2},
      {[&] { return format.IndexByName(L"idxy"); }, "idxy", SIZE_MAX},
      {[&] { return format.IndexByName(L"ix"); }, "ix", SIZE_MAX},
      {[&] { return format.IndexByName(static_cast<const wchar_t*>(nullptr)); }, "null name", SIZE_MAX},
      {[&] { return format.IndexByName(std::wstring(L"id")); }, "id again", 0},
      {[&] { return format.IndexByName(longer_buffer); }, "id in a longer buffer", 0},
      {[&] { return format.IndexByName(L"id\0x"); }, "literal id, nul, x", 0},
      {[&] { return format.IndexByName(L"i\0d"); }, "literal i, nul, d", 2},
      {[&] { return format.IndexByName(exact_buffer); }, "idx in its own buffer", 1},
      {[&] { return format.IndexByName(L"idx\0"); }, "literal idx, nul after idx", 1},
      // Names longer than the characters an entry keeps beside its name.
      {[&] { return format.IndexByName(L"наименование"); }, "long name", 4},
      {[&] { return format.IndexByName(L"наименовани1"); }, "long name differing in its last character", 5},
      {[&] { return format.IndexByName(L"наименование"); }, "long name again", 4},
      {[&] { return format.IndexByName(L"нахменование"); }, "long name differing in its first characters",
       SIZE_MAX},
      {[&] { return format.IndexByName(L"наименованиЕ"); }, "long name differing after them", SIZE_MAX},
      {[&] { return format.IndexByName(L"наим"); }, "the first characters of a long name", SIZE_MAX},
      {[&] { return format.IndexByName(long_buffer); }, "long name in a longer buffer", 4},
      {[&] {
         longer_buffer[2] = L'x';
         return format.IndexByName(longer_buffer);
       },
       "buffer changed to idx", 1},
      {[&] {
         longer_buffer[1] = L'\0';
         return format.IndexByName(longer_buffer);
       },
       "buffer changed to i", 2},
  };
  for (const auto& c : cases) {
    if (c.expected == SIZE_MAX) {
      EXPECT_THROW(c.lookup(), Exception) << c.what;
    } else {
      EXPECT_EQ(c.lookup(), c.expected) << c.what;
    }
  }
  // Each object keeps its own: a copy renamed leaves the original's lookups.
  RecordFormat copy(format);
  EXPECT_EQ(copy.IndexByName(L"id"), 0u);
  copy.SetFieldName(0, L"zz");
  EXPECT_EQ(format.IndexByName(L"id"), 0u);
  EXPECT_THROW(copy.IndexByName(L"id"), Exception);
  format = copy;
  EXPECT_THROW(format.IndexByName(L"id"), Exception);
  EXPECT_EQ(format.IndexByName(L"zz"), 0u);
}

TEST(RecordFormat, DictionaryDefaultAndWarning) {
  RecordFormat format;
  format.Add(L"e", ftEnum, FieldDictionary{{5, L"five"}, {6, L"six"}}, foVALUE_ONLY);
  format.Add(L"n", ftEnum, FieldDictionary{{5, L"five"}}, 0);
  EXPECT_EQ(format[0].CreateDefaultField(nullptr)->To<int>(), 5);
  EXPECT_FALSE(format[1].HasDefaultValue());
  format.EnsureAllowNullWhenNoDefaultValue(1);
  std::function<void(const IFldFormat&)> empty;
  RecordFormat().ForEachFormat(empty);
}

// A default of a larger value class than the field's own type gets storage
// of its own instead of overrunning the next field's slot in the area.
TEST(RecordFormat, DefaultOfAnotherTypeDoesNotOverrunTheNextSlot) {
  RecordFormat format;
  format.Add(L"b", ftBool);
  format.Add(L"c", ftBool);
  auto yes = CreateField(ftBool);
  yes->Assign(true);
  format[1].SetByDefault(*yes, true, nullptr);
  auto text = CreateField(ftString);
  text->Assign(StringView(L"true, and a text long enough to live on the heap"));
  format[0].SetByDefault(*text, true, nullptr);
  EXPECT_EQ(format[0].CreateDefaultField(nullptr)->ToString(), L"true");
  EXPECT_TRUE(format[1].CreateDefaultField(nullptr)->To<bool>());
  RecordFormat copy(format);
  copy.Reserve(8);
  EXPECT_TRUE(copy[1].CreateDefaultField(nullptr)->To<bool>());
}

// The call forms of the format's public surface.
TEST(RecordFormat, PublicSurfaceCallForms) {
  RecordFormat format(StringView(L"f"));
  // A changeable nested format stays reachable as changeable.
  format.Add(StringView(L"own"), ftRecord, CreateRecordFormat(), 0);
  EXPECT_NE(format[StringView(L"own")].OwnNestedRecFormat(), nullptr);
  EXPECT_EQ(format[StringView(L"own")].OwnNestedRecFormat(), format[StringView(L"own")].NestedRecFormat());
  format.Add(StringView(L"shared"), ftRecord, std::shared_ptr<const RecordFormat>(CreateRecordFormat()), 0);
  EXPECT_EQ(format[StringView(L"shared")].OwnNestedRecFormat(), nullptr);

  std::unique_ptr<IFldFormat> a = CreateFieldFormat(L"a", ftInt64, 0);
  format += a;
  RecordFormat more;
  more.Add(L"b", ftString);
  format += more;
  auto extra = CreateRecordFormat();
  extra->Add(L"c", ftBool);
  format += extra;
  std::vector<std::wstring> names;
  for (const IFldFormat& f : format) names.push_back(f.Name());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"own", L"shared", L"a", L"b", L"c"}));
  const RecordFormat& const_format = format;
  EXPECT_EQ(std::distance(const_format.cbegin(), const_format.cend()), 5);
  RecordFormat::Iterator it = format.Begin();
  it++->SetName(StringView(L"own2"));
  EXPECT_EQ((*it).Name(), L"shared");
  EXPECT_EQ((--it)->Name(), L"own2");
  EXPECT_TRUE(RecordFormat::ConstIterator() == RecordFormat::ConstIterator());

  const std::vector<StringView> views{StringView(L"c"), StringView(L"a"), StringView(L"absent")};
  detail::GenericContainerEnumeratorImpl<std::vector<StringView>> present(views);
  EXPECT_EQ(format.MakeIndexesIfPresent(present), (std::vector<size_t>{2, 4}));
  const std::vector<size_t> numbers{9, 1};
  detail::GenericContainerEnumeratorImpl<std::vector<size_t>> in_range(numbers);
  EXPECT_EQ(format.MakeIndexesIfPresent(in_range), (std::vector<size_t>{1}));
  detail::GenericContainerEnumeratorImpl<std::vector<StringView>> absent(views);
  EXPECT_EQ(Outcome([&] { format.MakeIndexes(absent); }),
            L"FieldNameNotFound: Ошибка! Имя поля \"absent\" не найдено в формате записи!");

  const std::vector<StringView> remove_names{StringView(L"c")};
  detail::GenericContainerEnumeratorImpl<std::vector<StringView>> by_name(remove_names);
  format.Remove(by_name);
  const std::vector<size_t> remove_indexes{0};
  detail::GenericContainerEnumeratorImpl<std::vector<size_t>> by_index(remove_indexes);
  format.Remove(by_index);
  EXPECT_EQ(format.Count(), 3u);
  EXPECT_EQ(format.FieldName(0), L"shared");

  // Copies: shared, and in caller memory.
  EXPECT_TRUE(*format.Clone(nullptr) == format);
  alignas(RecordFormat) unsigned char memory[sizeof(RecordFormat)];
  RecordFormat* placed = format.Clone(memory, nullptr);
  EXPECT_EQ(static_cast<void*>(placed), static_cast<void*>(memory));
  EXPECT_TRUE(*placed == format);
  DeleteRecordFormat(*placed);
  placed = CreateRecordFormat(memory, L"placed");
  EXPECT_EQ(placed->Name(), L"placed");
  placed->Add(L"x", ftInt64);
  DeleteRecordFormat(*placed);
  placed = CreateRecordFormat(memory, format, false, nullptr);
  EXPECT_EQ(placed->Count(), 3u);
  placed->~RecordFormat();

  // A name given as a literal still makes a shared format.
  EXPECT_EQ(CreateRecordFormat(L"lit")->Name(), L"lit");
  EXPECT_EQ(CreateRecordFormat(StringView(L"view"))->Name(), L"view");
  EXPECT_EQ(CreateRecFormat(StringView(L"view"))->Name(), L"view");
  EXPECT_EQ(CreateRecFormat(L"lit")->Name(), L"lit");

  EXPECT_TRUE(format.IsSet());
  EXPECT_FALSE(format.IsNotSet());
  EXPECT_TRUE(format.OwnData());
  EXPECT_TRUE(format.Copiable());
  format.AssertIsSet();
  format.AssertCopyable();
  format.MatchFieldNames();
}

}  // namespace
}  // namespace vuri
