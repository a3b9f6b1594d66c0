// Copies that share a block are changed on different threads: each change
// takes a private copy first, so the shared block is only ever read.

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/values/big_integer.h"
#include "base/values/binary.h"
#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"

namespace vuri {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 200;

TEST(SharedValuesThreadsTest, CopiesChangeIndependently) {
  const AnyValue shared(HashTable(HashKey(L"list") = MixedArray(AnyValue(1), AnyValue(2)), HashKey(L"n") = 0));
  const Binary blob(std::vector<unsigned char>{1, 2, 3});
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        AnyValue copy = shared;
        copy.ObjectRef()[L"n"] = t * kRounds + r;
        copy.ObjectRef()[L"list"].ArrayRef().Append(AnyValue(t));
        if (copy[L"list"].ArrayRef().Size() != 3) ++failures[t];
        Binary mine = blob;
        mine.DataPtr()[0] = static_cast<unsigned char>(t);
        if (mine.Size() != 3) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
  EXPECT_EQ(shared.ToString(), L"{\"list\":[1,2],\"n\":0}");
  EXPECT_EQ(blob.Buffer()[0], 1);
}

// Large powers of ten handed out while other threads keep emptying the cache
// stay whole: each is checked after the cache has moved on.
TEST(SharedValuesThreadsTest, PowersOfTenSurviveCacheClearing) {
  constexpr int kPowerThreads = 8;
  std::vector<std::thread> threads;
  std::vector<int> failures(kPowerThreads, 0);
  for (int t = 0; t < kPowerThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const int n = 20 + (t * 37 + r * 11) % 120;
        const BigInteger p = Pow10Util::Get(n);
        Pow10Util::Get(20 + (n + 1) % 120);  // churns the cache under the held power
        if (p.ToString() != "1" + std::string(static_cast<size_t>(n), '0')) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kPowerThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
}

}  // namespace
}  // namespace vuri
