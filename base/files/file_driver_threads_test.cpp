#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/files/file_driver.h"

namespace vuri {
namespace {

class NullDriver : public FileDriver {
 public:
  void Configure(const StringView&) override {}
};

class CountingHolder : public FileDriverRegistry::IHolder {
 public:
  std::unique_ptr<FileDriver> Create() const override {
    ++created;
    return std::make_unique<NullDriver>();
  }
  mutable std::atomic<int> created{0};
};

// Lookups run while other threads register and remove protocols.
TEST(FileDriverThreadsTest, LookupsBesideRegistration) {
  FileDriverRegistry registry;
  auto holder = std::make_shared<CountingHolder>();
  registry.PushHolder(L"disk", holder);
  constexpr int kRounds = 300;
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < kRounds; ++n) {
        if (registry.Get(L"disk/p")) ++found;
      }
    });
  }
  threads.emplace_back([&] {
    for (int n = 0; n < kRounds; ++n) {
      const std::wstring name = L"tmp" + std::to_wstring(n % 7);
      registry.PushHolder(name, std::make_shared<CountingHolder>());
      registry.UnRegister(name);
    }
  });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(found.load(), 3 * kRounds);
  EXPECT_EQ(holder->created.load(), 3 * kRounds);
}

}  // namespace
}  // namespace vuri
