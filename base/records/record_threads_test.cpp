// Records that share storage, used on several threads at once.

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/records/record.h"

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

}  // namespace
}  // namespace vuri
