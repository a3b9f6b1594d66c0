#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/codecs/encoding.h"

namespace vuri {
namespace {

TEST(IconvEncodings, ThreadsUseTheirOwnDescriptors) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 300; ++i) {
        std::wstring out;
        StlContainerAllocator<std::wstring> wide(out);
        DecodeString<Encoding::CP1251>(wide, "\xCF\xF0\xE8\xE2\xE5\xF2", 6, ExceptionThrowPolicy{});
        std::string back;
        StlContainerAllocator<std::string> narrow(back);
        EncodeString<Encoding::CP1251>(narrow, out.data(), out.size(), ExceptionThrowPolicy{});
        if (out != L"Привет" || back != "\xCF\xF0\xE8\xE2\xE5\xF2") ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace vuri
