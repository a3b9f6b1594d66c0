#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "base/methods/func_list.h"
#include "base/serialization/object_reader.h"

namespace vuri {
namespace {

class NoResult : public IResponseHandler {
 public:
  bool WantsResult() const override { return false; }
  IReturnWriter& GetReturnWriter() override { throw std::logic_error("no result wanted"); }
};

// Calls on several threads at once, each with its own context; the registry
// is shared read-only.
TEST(FuncListThreadsTest, ConcurrentCallsKeepTheirOwnContexts) {
  std::atomic<long long> total{0};
  auto source = std::make_shared<NativeFuncSource>();
  source->Add(L"Add", std::function<void(long long)>([&total](long long v) { total += v; }), {L"v"});
  FuncList list;
  list.AddSource(source);
  std::atomic<int> undone{0};
  list.AddBeforeTrigger(L"Add", [&undone](IContext& c) { c.AddUndoAction([&undone] { ++undone; }); });

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&list] {
      NoResult response;
      for (int i = 0; i < 200; ++i) {
        BaseContext context;
        list.Call(L"Add", nullptr, context, response);
        if (context.UndoActionCount() != 0) std::abort();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(0, total.load());  // no parameters: each call adds the default 0
  EXPECT_EQ(0, undone.load());
}

}  // namespace
}  // namespace vuri
