// Records that share storage, used on several threads at once.

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/records/record.h"
#include "base/records/record_set.h"

namespace vuri {
namespace {

Record Sample() {
  Record r;
  r.AddInt64(L"id", 1);
  r.AddString(L"name", L"first");
  return r;
}

TEST(Record, CopiesAreIndependentAcrossThreads) {
  const Record source = Sample();
  std::vector<std::thread> threads;
  std::vector<Record> copies(4, source);
  for (size_t t = 0; t < copies.size(); ++t) {
    threads.emplace_back([&copies, t] {
      for (int i = 0; i < 200; ++i) {
        Record copy(copies[t]);
        copy[L"id"].Assign(static_cast<long long>(i));
        copies[t] = copy;
      }
    });
  }
  for (auto& th : threads) th.join();
  for (const Record& copy : copies) EXPECT_EQ(copy[L"id"].To<long long>(), 199);
  EXPECT_EQ(source[L"id"].To<long long>(), 1);
}

// Sets over one format that no record has been copied over yet, filled on
// several threads at once: the first copies on each thread meet.
TEST(RecordSet, RowsOverOneNewFormatAreCopiedOnSeveralThreads) {
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64);
  format->Add(L"name", ftString);
  format->Add(L"flag", ftBool);
  const std::shared_ptr<const RecordFormat> shared = format;
  std::vector<std::thread> threads;
  std::vector<std::wstring> texts(4);
  for (size_t t = 0; t < texts.size(); ++t) {
    threads.emplace_back([&shared, &texts, t] {
      RecordSet set(shared, L"");
      const Record blank(shared);
      for (long long i = 0; i < 100; ++i) {
        Record& row = set.AddRow(blank);
        row[size_t{0}].Assign(i);
        row[size_t{1}].Assign(StringView(L"строка"));
      }
      texts[t] = set.Row(99).ToString();
    });
  }
  for (auto& th : threads) th.join();
  for (const std::wstring& text : texts) EXPECT_EQ(text, L"{id: 99, name: \"строка\", flag: null}");
}

}  // namespace
}  // namespace vuri
