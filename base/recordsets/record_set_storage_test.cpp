// The rows of a record set share blocks of memory with their neighbours,
// kept alive by the set's storage, its rows and the records that share a
// row's values. Each case ends these in another order and reads every
// survivor afterwards: a row reference, a row moved out, a record sharing a
// row's values, a copied set. AddressSanitizer reports any read of freed
// memory; the expected values catch a survivor that reads another row.

#include "base/fields/value_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/records/record_set.h"

namespace vuri {
namespace {

// Enough rows for several blocks of the set's memory.
constexpr long long kRows = 600;

std::wstring NameOf(long long id) { return L"строка " + std::to_wstring(id); }

RecordSet MakeSet() {
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64, 0);
  format->Add(L"name", ftString, 0);
  format->Add(L"amount", ftDouble, 0);
  RecordSet set(format, L"id");
  for (long long i = 0; i < kRows; ++i) {
    Record& row = set.AddRow();
    row[size_t{0}].Assign(i);
    row[size_t{1}].Assign(StringView(NameOf(i)));
    row[size_t{2}].Assign(static_cast<double>(i) / 4);
  }
  return set;
}

// What a case holds; every step works on it.
struct Holdings {
  std::unique_ptr<RecordSet> set;
  std::unique_ptr<RecordSet> copy;           // detached from `set` (rows copied)
  std::vector<std::pair<const Record*, long long>> refs;  // rows of `set` and their ids
  std::vector<Record> records;               // records that share or copy row values
};

void ExpectRow(const Record& row, long long id, const std::string& where) {
  ASSERT_EQ(row[size_t{0}].ToInt64(), id) << where;
  EXPECT_EQ(row[size_t{1}].GetString(), NameOf(id)) << where;
  EXPECT_EQ(row[size_t{2}].GetDouble(), static_cast<double>(id) / 4) << where;
}

using Step = std::function<void(Holdings&)>;

const std::vector<std::pair<std::string, Step>>& Steps() {
  static const auto* steps = new std::vector<std::pair<std::string, Step>>{
      {"build", [](Holdings& h) { h.set = std::make_unique<RecordSet>(MakeSet()); }},
      // References to rows spread over the blocks.
      {"refer", [](Holdings& h) {
         for (size_t i = 0; i < h.set->Size(); i += 97) {
           const Record& row = h.set->Row(i);
           h.refs.emplace_back(&row, row[size_t{0}].ToInt64());
         }
       }},
      // A copy of the set that then changes, so that its rows are copies
      // (each owning a copy of the format).
      {"copy", [](Holdings& h) {
         h.copy = std::make_unique<RecordSet>(*h.set);
         h.copy->SwapRows(0, 1);
         h.copy->SwapRows(0, 1);
       }},
      // Records that share the values of the copy's rows.
      {"share", [](Holdings& h) {
         for (size_t i = 0; i < h.copy->Size(); i += 50) h.records.emplace_back(h.copy->Row(i));
         ASSERT_TRUE(h.records.back().SharesStorageWith(h.copy->Row((h.copy->Size() - 1) / 50 * 50)));
       }},
      // Rows of the set moved out into records of their own.
      {"move out", [](Holdings& h) {
         for (size_t i = 3; i < h.set->Size(); i += 111) {
           Record& row = h.set->Row(i);
           Record moved(std::move(row));
           row = moved;  // the row takes a copy back
           h.records.push_back(std::move(moved));
         }
       }},
      // Deep copies of rows of the set.
      {"copy rows", [](Holdings& h) {
         for (size_t i = 5; i < h.set->Size(); i += 70) {
           h.records.emplace_back(h.set->Row(i), true, nullptr, false, nullptr);
         }
       }},
      // Every other row removed, except the referenced ones.
      {"delete", [](Holdings& h) {
         for (size_t i = h.set->Size(); i-- > 0;) {
           const Record* row = &h.set->Row(i);
           bool referenced = false;
           for (const auto& ref : h.refs) referenced = referenced || ref.first == row;
           if (i % 2 == 1 && !referenced) h.set->DelRow(i);
         }
       }},
      {"swap", [](Holdings& h) {
         for (size_t i = 0; i + 1 < h.set->Size(); i += 3) h.set->SwapRows(i, h.set->Size() - 1 - i);
       }},
      {"sort", [](Holdings& h) {
         h.set->SortRows([](const Record& a, const Record& b) { return a[size_t{0}].ToInt64() > b[size_t{0}].ToInt64(); });
       }},
      // A row taken from the heap between the rows of the blocks.
      {"insert", [](Holdings& h) {
         auto row = std::make_unique<Record>(h.set->Format());
         (*row)[size_t{0}].Assign(kRows + 1);
         (*row)[size_t{1}].Assign(StringView(NameOf(kRows + 1)));
         (*row)[size_t{2}].Assign(static_cast<double>(kRows + 1) / 4);
         h.set->InsRow(h.set->Size() / 2, std::move(row));
         h.set->AddRow(h.set->Row(0));
       }},
      // Rows of the copy whose values other records share change.
      {"write copy", [](Holdings& h) {
         for (size_t i = 0; i < h.copy->Size(); i += 50) (*h.copy)(i, size_t{2}, static_cast<double>(-1));
       }},
      {"drop refs", [](Holdings& h) { h.refs.clear(); }},
      {"drop set", [](Holdings& h) {
         h.refs.clear();
         h.set.reset();
       }},
      {"drop copy", [](Holdings& h) { h.copy.reset(); }},
      {"drop records", [](Holdings& h) { h.records.clear(); }},
      {"clear set", [](Holdings& h) {
         h.refs.clear();
         h.set->Clear();
       }},
  };
  return *steps;
}

void RunStep(Holdings& h, const std::string& name) {
  for (const auto& step : Steps()) {
    if (step.first == name) {
      step.second(h);
      return;
    }
  }
  FAIL() << "no step " << name;
}

// Reads everything that is still held.
void Check(const Holdings& h, const std::string& where) {
  for (const auto& ref : h.refs) ExpectRow(*ref.first, ref.second, where + ", reference");
  for (const Record& record : h.records) ExpectRow(record, record[size_t{0}].ToInt64(), where + ", record");
  for (const RecordSet* set : {h.set.get(), h.copy.get()}) {
    if (set == nullptr) continue;
    for (const Record& row : *set) {
      const long long id = row[size_t{0}].ToInt64();
      ASSERT_EQ(row[size_t{1}].GetString(), NameOf(id)) << where;
      const double amount = row[size_t{2}].GetDouble();
      EXPECT_TRUE(amount == static_cast<double>(id) / 4 || amount == -1) << where << ", id " << id;
    }
  }
}

TEST(RecordSetStorage, EveryOrderOfEndingLeavesTheSurvivorsReadable) {
  const std::vector<std::vector<std::string>> cases = {
      {"build", "refer", "delete", "swap", "sort", "drop set"},
      {"build", "refer", "sort", "insert", "delete", "drop refs", "drop set"},
      {"build", "copy", "share", "drop copy", "drop set", "drop records"},
      {"build", "copy", "share", "drop set", "write copy", "drop copy", "drop records"},
      {"build", "copy", "share", "write copy", "drop records", "drop copy", "drop set"},
      {"build", "copy", "share", "drop records", "drop set", "drop copy"},
      {"build", "copy", "drop set", "share", "drop copy", "drop records"},
      {"build", "move out", "copy rows", "drop set", "drop records"},
      {"build", "move out", "copy rows", "drop records", "sort", "drop set"},
      {"build", "refer", "copy", "clear set", "share", "insert", "drop copy", "drop set", "drop records"},
      {"build", "copy rows", "copy", "delete", "sort", "drop copy", "drop records", "drop set"},
      {"build", "insert", "refer", "swap", "copy", "share", "sort", "drop set", "drop records", "drop copy"},
  };
  for (const auto& steps : cases) {
    std::string where;
    Holdings h;
    for (const std::string& step : steps) {
      where += (where.empty() ? "" : ", ") + step;
      RunStep(h, step);
      Check(h, where);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Wide rows (tens of KiB each) and narrow rows of a set built over them
// (RecordSet::Migrate) live in one set's memory; copies outlive the set.
TEST(RecordSetStorage, RowsOfEverySizeLiveTogether) {
  auto format = CreateRecordFormat();
  for (int c = 0; c < 400; ++c) format->Add(L"c" + std::to_wstring(c), ftInt64, 0);
  RecordSet wide(format, L"");
  for (long long i = 0; i < 5; ++i) wide.AddRow()[size_t{399}].Assign(i);
  std::vector<Record> kept(wide.begin(), wide.end());
  wide.DelRow(2);
  wide.SortRows([](const Record& a, const Record& b) { return a[size_t{399}].ToInt64() > b[size_t{399}].ToInt64(); });
  ASSERT_EQ(wide.Size(), 4u);
  EXPECT_EQ(wide.Row(0)[size_t{399}].ToInt64(), 4);
  EXPECT_EQ(wide.Row(3)[size_t{399}].ToInt64(), 0);
  auto narrow = CreateRecordFormat();
  narrow->Add(L"c399", ftInt64, 0);
  wide.Migrate(narrow);
  wide.AddRow()[size_t{0}].Assign(7LL);
  ASSERT_EQ(wide.Size(), 5u);
  EXPECT_EQ(wide.Row(3)[size_t{0}].ToInt64(), 0);
  EXPECT_EQ(wide.Row(4)[size_t{0}].ToInt64(), 7);
  wide = RecordSet();
  for (long long i = 0; i < 5; ++i) EXPECT_EQ(kept[static_cast<size_t>(i)][size_t{399}].ToInt64(), i);
}

// Sets large enough for full blocks of memory, built one after another:
// the blocks of an ended set serve the next one, which must read only its
// own values; a record sharing a row's values keeps its block meanwhile.
TEST(RecordSetStorage, LargeSetsBuiltOneAfterAnother) {
  constexpr long long kMany = 20000;
  std::vector<Record> kept;
  for (long long round = 0; round < 3; ++round) {
    auto format = CreateRecordFormat();
    format->Add(L"id", ftInt64, 0);
    format->Add(L"round", ftInt64, 0);
    RecordSet set(format, L"");
    for (long long i = 0; i < kMany; ++i) {
      Record& row = set.AddRow();
      row[size_t{0}].Assign(i);
      row[size_t{1}].Assign(round);
    }
    RecordSet copy(set);
    copy.SwapRows(0, 1);
    kept.emplace_back(copy.Row(kMany - 1));  // shares the row's values
    for (long long i = 0; i < kMany; ++i) {
      const Record& row = set.Row(static_cast<size_t>(i));
      ASSERT_EQ(row[size_t{0}].ToInt64(), i) << round;
      ASSERT_EQ(row[size_t{1}].ToInt64(), round) << round;
    }
  }
  for (long long round = 0; round < 3; ++round) {
    EXPECT_EQ(kept[static_cast<size_t>(round)][size_t{0}].ToInt64(), kMany - 1);
    EXPECT_EQ(kept[static_cast<size_t>(round)][size_t{1}].ToInt64(), round);
  }
}

}  // namespace
}  // namespace vuri
