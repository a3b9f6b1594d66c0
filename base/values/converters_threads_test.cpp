// The converter registry under concurrent registration and application.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/methods/dynamic_converter_registry.h"
#include "base/methods/fake_param.h"
#include "base/values/opt_array.h"

namespace vuri {
namespace {

using detail::AbstractDynamicConverter;
using detail::DynamicConverterFactory;
using detail::DynamicConverterRegistry;
using detail::FakeParam;
using detail::IParam;

struct LateTarget {};

// A factory that declines every holder: registering many of them changes the
// map while other threads apply converters.
class DecliningFactory final : public DynamicConverterFactory {
 public:
  std::unique_ptr<AbstractDynamicConverter> TryCreate(IParam&) override { return nullptr; }
};

TEST(ConvertersThreadsTest, ApplicationsRunBesideRegistrations) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  threads.emplace_back([] {
    for (int i = 0; i < kRounds; ++i) {
      DynamicConverterRegistry::Instance().RegisterConverter(TypeIndex::Of<LateTarget>(),
                                                             std::make_unique<DecliningFactory>());
    }
  });
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kRounds; ++i) {
        FakeParam<OptArray<int>> param(OptArray<int>{t, i});
        auto* narrow = static_cast<OptArray<short>*>(
            detail::TryCastWithConverter(typeid(OptArray<short>), param, false));
        if (!narrow || narrow->size() != 2) {
          ++failures;
          continue;
        }
        narrow->push_back(static_cast<short>(t));
        param.Restore();
        if (param.value != (OptArray<int>{t, i, t})) ++failures;
        FakeParam<int> other(1);
        if (DynamicConverterRegistry::Instance().TryApplyConverter(TypeIndex::Of<LateTarget>(), other)) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace vuri
