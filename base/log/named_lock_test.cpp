#include "base/log/named_lock.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace vuri {
namespace {

// The default lock excludes a second holder (also in the same process) until
// the first lets go, whatever the length of the name.
TEST(NamedLockTest, DefaultLockExcludesASecondHolder) {
  const std::wstring unique = L"/тест/" + std::to_wstring(::getpid()) + L"/";
  for (const std::wstring& name : {unique + L"short", unique + std::wstring(600, L'д')}) {
    SCOPED_TRACE(name.size());
    auto first = log::detail::TryNamedLock(name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(log::detail::TryNamedLock(name), nullptr) << "two holders of one lock";
    EXPECT_NE(log::detail::TryNamedLock(name + L"-other"), nullptr) << "other names are free";
    first.reset();
    EXPECT_NE(log::detail::TryNamedLock(name), nullptr) << "the lock was not released";
  }
}

}  // namespace
}  // namespace vuri
