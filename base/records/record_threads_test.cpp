// Records that share storage, used on several threads at once.

#include <atomic>
#include <memory>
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

// Threads reading one format by different names at once: each lookup moves
// the format's "found last" hint, and every thread must still get its own
// name's position.
TEST(RecordFormat, NamesLookedUpOnSeveralThreadsAtOnce) {
  auto format = CreateRecordFormat();
  const std::vector<std::wstring> names = {L"id", L"idx", L"i", L"name", L"n"};
  for (const std::wstring& name : names) format->Add(name, ftInt64, 0);
  const std::shared_ptr<const RecordFormat> shared = format;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < names.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const size_t mine = (t + static_cast<size_t>(i)) % names.size();
        if (shared->IndexByName(names[mine].c_str()) != mine) ++wrong;
        if (shared->IndexByName(StringView(names[mine])) != mine) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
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

// Each thread ends a set of its own, all at once, while records sharing the
// storage of that set's rows end on another thread, and ends the records
// handed to it from another set: whichever thread ends the last thing in a
// block of row memory frees the block, once.
TEST(RecordSet, RowStorageEndsOnOtherThreadsWhileSetsEndTheirRows) {
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64);
  format->Add(L"name", ftString);
  const std::shared_ptr<const RecordFormat> shared = format;
  constexpr int kThreads = 4;
  for (int round = 0; round < 10; ++round) {
    std::vector<std::unique_ptr<RecordSet>> sets;
    std::vector<std::vector<Record>> handed(kThreads);  // records thread t ends
    for (int t = 0; t < kThreads; ++t) {
      sets.push_back(std::make_unique<RecordSet>(shared, L""));
      for (long long i = 0; i < 200; ++i) {
        Record& row = sets.back()->AddRow();
        row[size_t{0}].Assign(i);
        row[size_t{1}].Assign(StringView(L"строка, которой мало места внутри себя"));
        if (i % 2 == 0) {
          row.CopyOwnFormat();
          handed[(t + 1) % kThreads].emplace_back(row);
        }
      }
    }
    std::atomic<int> waiting{kThreads};
    std::vector<long long> sums(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (const Record& record : handed[t]) sums[t] += record[size_t{0}].ToInt64();
        waiting.fetch_sub(1);
        while (waiting.load() != 0) std::this_thread::yield();
        if (t % 2 == 0) sets[t].reset();
        handed[t].clear();
        sets[t].reset();
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(sums[t], 99LL * 100) << t;
  }
}

}  // namespace
}  // namespace vuri
