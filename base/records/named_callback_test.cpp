#include "base/records/named_callback.h"

#include <gtest/gtest.h>

namespace vuri {
namespace {

class CountingCallback : public INamedCallback {
 public:
  void Invoke() override { ++calls; }
  int calls = 0;
};

TEST(NamedCallback, NamesAreCopiedAlsoFromAViewIntoThemselves) {
  CountingCallback callback;
  EXPECT_EQ(callback.Name(), L"");
  callback.SetName(std::wstring(L"обработчик событий"));
  // A view of the name's own tail: the copy is taken before the name goes.
  callback.SetName(StringView(callback.Name()).substr(11));
  EXPECT_EQ(callback.Name(), L"событий");
  INamedCallback& base = callback;
  base.Invoke();
  EXPECT_EQ(callback.calls, 1);
}

}  // namespace
}  // namespace vuri
