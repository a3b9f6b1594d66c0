#include "base/log/log_context.h"

#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "base/log/fake_log_environment.h"
#include "base/log/log_platform.h"
#include "base/log/log_record.h"

namespace vuri {
namespace log {
namespace {

TEST(ThreadContextTest, CreatedOnFirstUseAndShared) {
  std::thread([] {
    EXPECT_FALSE(ThreadContext::Get());
    const auto first = ThreadContext::GetOrCreate();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsFrozen());
    EXPECT_EQ(detail::CurrentThreadId(), first->ThreadId);
    EXPECT_EQ(-1, first->MethodId);
    EXPECT_EQ(first.get(), ThreadContext::GetOrCreate().get());
  }).join();
}

TEST(ThreadContextTest, SettersRejectBadText) {
  ThreadContext c;
  const struct {
    std::size_t length;
    bool stored;
  } cases[] = {{38, false}, {39, true}, {40, false}};
  for (const auto& k : cases) {
    c.SetSessionId(std::wstring(k.length, L's'));
    EXPECT_EQ(k.stored ? k.length : 0u, c.SessionId.size()) << k.length;
  }
  c.SetUuid(L"01234567-89ab-cdef-0123-456789abcdef");
  EXPECT_TRUE(c.Uuid);
  c.SetUuid(L"not a uuid");
  EXPECT_FALSE(c.Uuid);
}

TEST(ThreadContextTest, EqualityAndHashCoverEveryMember) {
  ThreadContext a;
  ThreadContext b(a);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.Hash(), b.Hash());
  b.LabelFlag = 1;
  EXPECT_FALSE(a == b);
  EXPECT_NE(a.Hash(), b.Hash());
  const std::uint64_t hash = b.Freeze();
  b.LabelFlag = 2;  // a frozen context keeps its cached hash
  EXPECT_EQ(hash, b.Hash());
}

TEST(ThreadContextTest, MethodNameScopesNest) {
  testing::LogTestEnvironment env;
  {
    const auto outer = ThreadContext::SetScopedWithMethodName(boost::none, L"Outer", 1);
    EXPECT_TRUE(outer.IsActive());
    {
      const auto inner = ThreadContext::SetScopedWithMethodName(boost::none, L"Inner", 2);
      EXPECT_FALSE(inner.IsActive());
      LogRecord r = LogRecord::Create(logging::kLogMinimal, L"x");
      EXPECT_EQ(L"Outer", StringView(r.GetThreadContext()->MethodName.data()).to_string());
    }
  }
  const auto next = ThreadContext::SetScopedWithMethodName(boost::none, L"Next", 3);
  EXPECT_EQ(L"Next", StringView(ThreadContext::Get()->MethodName.data()).to_string());
}

TEST(ThreadContextTest, SetOnAnotherThreadRebinds) {
  auto made_here = ImmutablePtr<ThreadContext>(ThreadContext::New());
  std::int64_t stored_id = 0;
  const ThreadContext* stored = nullptr;
  int roaming_copies = 0;
  std::thread([&] {
    ThreadContext::Set(made_here);
    stored = ThreadContext::Get().get();
    stored_id = ThreadContext::Get()->ThreadId;
    RoamingThreadContext roaming(made_here);
    const ThreadContext* first;
    {
      const auto s = roaming.SetScoped();
      first = ThreadContext::Get().get();
    }
    {
      const auto s = roaming.SetScoped();
      roaming_copies = ThreadContext::Get().get() == first ? 1 : 2;
    }
    stored_id = stored_id == detail::CurrentThreadId() ? stored_id : -1;
  }).join();
  EXPECT_NE(made_here.get(), stored);
  EXPECT_NE(-1, stored_id);
  EXPECT_EQ(1, roaming_copies);
}

TEST(ThreadContextTest, ScopeAssignmentDropsWithoutRestoring) {
  std::thread([] {
    auto a = ImmutablePtr<ThreadContext>(ThreadContext::New());
    auto b = ImmutablePtr<ThreadContext>(ThreadContext::New());
    ThreadContextScope scope = ThreadContext::SetScoped(a);  // saved: null
    scope = ThreadContext::SetScoped(b);                      // saved: a; null dropped
    EXPECT_EQ(b.get(), ThreadContext::Get().get());
    {
      ThreadContextScope ended(std::move(scope));
    }
    EXPECT_EQ(a.get(), ThreadContext::Get().get());
  }).join();
}

TEST(GlobalContextTest, CloneAndEquality) {
  const auto current = GlobalContext::GetOrCreate();
  EXPECT_EQ(detail::CurrentProcessId(), current->ProcessId);
  auto copy = GlobalContext::CloneCurrent();
  EXPECT_TRUE(*copy == *current);
  EXPECT_FALSE(copy->IsFrozen());
  detail::AssignText(copy->ProcessLabel, L"label");
  EXPECT_FALSE(*copy == *current);
}

TEST(GlobalContextTest, ForkedChildCarriesItsOwnProcessId) {
  GlobalContext::GetOrCreate();
  EXPECT_EXIT(
      {
        const pid_t child = ::fork();
        if (child == 0) {
          const bool ok = GlobalContext::Get()->ProcessId == ::getpid();
          std::_Exit(ok ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace log
}  // namespace vuri
