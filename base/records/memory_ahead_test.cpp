#include "base/records/memory_ahead.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fields/field_values.h"
#include "base/records/record.h"
#include "base/records/record_set.h"

namespace vuri {
namespace {

using detail::MemoryAhead;

std::shared_ptr<RecordFormat> TextFormat(size_t fields) {
  auto format = std::make_shared<RecordFormat>();
  for (size_t i = 0; i < fields; ++i) {
    format->Add(L"п" + std::to_wstring(i), i % 2 == 0 ? ftString : ftInt64, 0);
  }
  return format;
}

// `rows` rows over a format of `fields` fields: texts in the even fields,
// a null text in the first field of every third row.
RecordSet TextSet(size_t fields, size_t rows) {
  RecordSet set(TextFormat(fields), L"");
  for (size_t r = 0; r < rows; ++r) {
    Record& row = set.AddRow();
    for (size_t c = 0; c < fields; ++c) {
      if (c % 2 == 1) {
        row[c].Assign(static_cast<long long>(r * fields + c));
      } else if (c != 0 || r % 3 != 0) {
        row[c].Assign(StringView(L"текст длиннее малой строки " + std::to_wstring(r)));
      }
    }
  }
  return set;
}

// Asking ahead reads a set as a const reader does and changes nothing:
// every step, in order and out of range, on sets of every shape (under
// AddressSanitizer, a read outside the set's memory fails here).
TEST(MemoryAheadTest, StepsOnSetsOfEveryShapeChangeNothing) {
  RecordSet with_metadata = TextSet(2, 2);
  Record metadata(TextFormat(3));
  metadata[size_t{0}].Assign(StringView(L"примечание к набору"));
  with_metadata.SetMetadata(metadata);
  struct Case {
    const char* name;
    RecordSet set;
  } cases[] = {
      {"no storage", RecordSet()},
      {"format without fields", RecordSet(std::make_shared<RecordFormat>(), L"")},
      {"format never laid out", RecordSet(TextFormat(3), L"")},
      {"two rows", TextSet(2, 2)},
      {"wider and longer than asked for",
       TextSet(MemoryAhead::kFields + 5, MemoryAhead::kRows + 3)},
      {"with metadata", with_metadata},
  };
  const auto all_steps = [](const RecordSet& set) {
    for (int step = -1; step <= MemoryAhead::kSetSteps + 1; ++step) MemoryAhead::SetStep(set, step);
  };
  for (Case& c : cases) {
    // First on the set as made: a set without storage is given none by
    // asking (reading its format or its text would make one).
    all_steps(c.set);
    const std::wstring before = ToString(c.set);
    const std::shared_ptr<const RecordFormat> format = c.set.Format();
    const bool laid_out = format && format->LayoutIfMade() != nullptr;
    all_steps(c.set);
    EXPECT_EQ(before, ToString(c.set)) << c.name;
    if (format) {
      EXPECT_EQ(laid_out, format->LayoutIfMade() != nullptr) << c.name;
    }
  }
}

}  // namespace
}  // namespace vuri
