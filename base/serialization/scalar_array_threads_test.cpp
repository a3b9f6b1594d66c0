#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/serialization/scalar_readers.h"

namespace vuri {
namespace {

TEST(ScalarArrayTextTest, EachThreadHasItsOwnParser) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      const std::wstring mine = L"{\"" + std::to_wstring(t) + L"\",\"x\"}";
      for (int i = 0; i < 500; ++i) {
        std::vector<std::wstring> out;
        ParseScalarArrayText(mine, out);
        if (out != std::vector<std::wstring>{std::to_wstring(t), L"x"}) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(std::vector<int>(4, 0), failures);
}

}  // namespace
}  // namespace vuri
