#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/log/attribute_record.h"

namespace vuri {
namespace logging {
namespace {

// Threads that each copy one shared set and change their copy must never
// change the set they copied from, and pooled maps move between threads.
TEST(AttributeRecordThreadsTest, SharedMapsAreCopiedBeforeChange) {
  LogRecordAttrs shared;
  shared.GetOrConstruct(1) = StringView(L"shared text");
  shared.GetOrConstruct(2) = 2LL;
  const LogRecord source(std::wstring(L"source"), shared);

  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        LogRecord copy = LogRecord::Clone(source);
        copy.Attrs().GetOrConstruct(1) = StringView(L"thread " + std::to_wstring(t));
        copy.SetLogLevel(kLogDebug);
        LogRecordAttrs fresh;
        fresh.GetOrConstruct(i % 7) = static_cast<long long>(i);
        if (copy.GetAttr(1).AsString() != StringView(L"thread " + std::to_wstring(t))) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(0, failures[t]) << "thread " << t;
  EXPECT_EQ(L"shared text", shared.Get(1).AsString().to_string());
  EXPECT_EQ(2u, source.Attrs().Count());
}

}  // namespace
}  // namespace logging
}  // namespace vuri
