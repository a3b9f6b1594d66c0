// The field storage of records: a record built over a format keeps its
// fields and values in one allocation with its bookkeeping, and moves them
// out when its field list grows or shrinks. Whatever the way the storage
// was made, values survive those changes and copies stay apart.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vuri
