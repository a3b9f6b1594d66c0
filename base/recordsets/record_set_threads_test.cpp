// Copies of one record set used on different threads: each copy detaches
// its own rows on its first change while the others read the shared ones,
// and changes the outcome record it holds while the others read theirs;
// records that share the values of rows end on other threads than the rows'
// set, in the same blocks of memory.

#include "base/fields/value_types.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "base/records/record_set.h"

namespace vuri {
namespace {

TEST(RecordSetThreads, CopiesChangeIndependentlyOnTheirThreads) {
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64, 0);
  format->Add(L"v", ftInt64, 0);
  RecordSet source(format, L"id");
  for (long long i = 0; i < 200; ++i) {
    Record& row = source.AddRow();
    row[size_t{0}].Assign(i);
    row[size_t{1}].Assign(i);
  }
  source.SetKeyName(L"id");
  const int kThreads = 4;
  std::vector<RecordSet> copies(kThreads, source);
  std::vector<long long> sums(kThreads + 1, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      RecordSet& mine = copies[t];
      if (t % 2 == 0) {
        for (size_t r = 0; r < mine.Size(); ++r) mine(r, size_t{1}, static_cast<long long>(t));
        mine.DelRow(0);
      }
      for (size_t r = 0; r < mine.Size(); ++r) sums[t] += mine.RowByKey(static_cast<long long>(r + (t % 2 == 0)))
                                                              [size_t{1}].ToInt64();
    });
  }
  for (const Record& row : static_cast<const RecordSet&>(source)) sums[kThreads] += row[size_t{1}].ToInt64();
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(sums[t], t % 2 == 0 ? 199LL * t : 199LL * 100) << t;
  EXPECT_EQ(sums[kThreads], 199LL * 100);
}

TEST(RecordSetThreads, RecordsSharingRowValuesEndOnOtherThreads) {
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64, 0);
  format->Add(L"name", ftString, 0);
  RecordSet source(format, L"");
  for (long long i = 0; i < 400; ++i) {
    Record& row = source.AddRow();
    row[size_t{0}].Assign(i);
    row[size_t{1}].Assign(StringView(L"name"));
  }
  // The rows of a changed copy own their formats, so records copied from
  // them share their values.
  auto copy = std::make_unique<RecordSet>(source);
  copy->SwapRows(0, 1);
  const int kThreads = 4;
  std::vector<std::vector<Record>> shares(kThreads);
  for (size_t r = 0; r < copy->Size(); ++r) shares[r % kThreads].emplace_back(copy->Row(r));
  std::vector<long long> sums(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (const Record& record : shares[t]) sums[t] += record[size_t{0}].ToInt64();
      shares[t].clear();
    });
  }
  copy.reset();
  source = RecordSet();
  for (std::thread& thread : threads) thread.join();
  long long total = 0;
  for (long long sum : sums) total += sum;
  EXPECT_EQ(total, 399LL * 400 / 2);
}

TEST(RecordSetThreads, CopiesChangeTheirOutcomesOnTheirThreads) {
  RecordSet source;
  auto outcome = std::make_shared<Record>();
  outcome->AddInt64(L"code", 0);
  source.SetOutcome(outcome);
  const int kThreads = 4;
  std::vector<RecordSet> copies(kThreads, source);
  std::vector<long long> seen(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::shared_ptr<Record> mine = copies[t].Outcome();
      for (long long i = 1; i <= 500; ++i) {
        if (t % 2 == 0) (*mine)[size_t{0}].Assign(i * t);
        seen[t] += static_cast<const Record&>(*mine)[size_t{0}].ToInt64();
      }
    });
  }
  long long source_seen = 0;
  for (int i = 0; i < 500; ++i) source_seen += static_cast<const Record&>(*source.Outcome())[size_t{0}].ToInt64();
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], t % 2 == 0 ? 500LL * 501 / 2 * t : 0) << t;
  EXPECT_EQ(source_seen, 0);
  EXPECT_EQ((*outcome)[size_t{0}].ToInt64(), 0);
}

}  // namespace
}  // namespace vuri
