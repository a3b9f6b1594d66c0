// The rows of a record set that end together (the set's storage ends, the
// set is cleared or assigned over, a range of rows is removed, a column
// operation replaces them) give back the counts of their memory blocks
// together: whatever outlives them in those blocks must stay readable and
// end later.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/records/record.h"
#include "base/records/record_set.h"

namespace vuri {
namespace {

// What outlives the rows in their memory: the storage of rows moved out to
// records, and records sharing the storage of rows of record sets nested in
// the rows (those sets end while the outer rows end). AddressSanitizer
// reports memory freed too early, freed twice or never freed.
TEST(RowsEndingTogether, StorageInTheirMemoryOutlivesThem) {
  auto inner_format = CreateRecordFormat();
  inner_format->Add(L"n", ftInt64);
  inner_format->Add(L"text", ftString);
  const std::shared_ptr<const RecordFormat> inner_shared = inner_format;
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64);
  format->Add(L"name", ftString);
  format->Add(L"inner", ftRecordSet);
  const std::shared_ptr<const RecordFormat> shared = format;
  auto text_of = [](long long i) { return std::to_wstring(i) + L": текст, которому мало места внутри строки"; };

  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<RecordSet>&)> end;
  } cases[] = {
      {"the set ends", [](std::unique_ptr<RecordSet>& set) { set.reset(); }},
      {"a range of rows is removed", [](std::unique_ptr<RecordSet>& set) { set->DelRows(5, set->Size() - 5); }},
      {"the set is cleared", [](std::unique_ptr<RecordSet>& set) { set->Clear(); }},
      {"the set is assigned over", [](std::unique_ptr<RecordSet>& set) { *set = RecordSet(set->Format(), L""); }},
      {"the rows are replaced by a column added",
       [](std::unique_ptr<RecordSet>& set) { set->AddCol<double>(L"ratio", 0); }},
  };
  for (const Case& c : cases) {
    auto set = std::make_unique<RecordSet>(shared, L"");
    std::vector<Record> kept;  // each holds the storage of a set row, or shares a nested set row's
    for (long long i = 0; i < 300; ++i) {
      Record& row = set->AddRow();
      row[size_t{0}].Assign(i);
      row[size_t{1}].Assign(StringView(text_of(i)));
      if (i % 3 == 0) {
        RecordSet inner(inner_shared, L"");
        for (long long n = 0; n < 4; ++n) {
          Record& inner_row = inner.AddRow();
          inner_row[size_t{0}].Assign(i * 10 + n);
          inner_row[size_t{1}].Assign(StringView(text_of(i * 10 + n)));
        }
        inner.Row(2).CopyOwnFormat();
        kept.emplace_back(inner.Row(2));
        ASSERT_TRUE(kept.back().SharesStorageWith(inner.Row(2)));
        row[size_t{2}].Assign(std::move(inner));
      } else if (i % 3 == 1) {
        // The row's storage moves out to a record; the row takes a copy.
        Record moved(std::move(row));
        row = moved;
        kept.push_back(std::move(moved));
      }
    }
    c.end(set);
    for (const Record& record : kept) {
      const long long id = record[size_t{0}].ToInt64();
      EXPECT_EQ(record[size_t{1}].To<std::wstring>(), text_of(id)) << c.name;
    }
    if (set) {
      for (size_t r = 0; r < set->Size(); ++r) {
        const Record& row = set->Row(r);
        EXPECT_EQ(row[size_t{1}].To<std::wstring>(), text_of(row[size_t{0}].ToInt64())) << c.name;
      }
    }
    kept.clear();
  }
}

}  // namespace
}  // namespace vuri
