#include "base/strings/string_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/codecs/exception.h"
#include "base/strings/string_arena.h"

namespace vuri {
namespace sp {
namespace {

std::wstring ToW(StringView v) { return std::wstring(v.data(), v.size()); }

TEST(StringPoolTest, SameTextGivesEqualReferencesAndOwnedTextGoesWithLastReference) {
  StringPool pool;
  const wchar_t* first_address = nullptr;
  {
    StringPoolReference a = pool.GetReference(std::wstring(L"hello"));
    StringPoolReference b = pool.GetReference(StringView(L"hello"));
    StringPoolReference c = pool.GetReference(L"world");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a.Get().data(), b.Get().data());
    EXPECT_EQ(ToW(a.Get()), L"hello");
    StringPoolReference d = a;  // copy adds a count
    a.Reset();
    b.Reset();
    EXPECT_EQ(ToW(d.Get()), L"hello");
    StringPoolReference e = pool.GetReference(L"hello");
    EXPECT_EQ(d, e);
    first_address = d.Get().data();
  }
  // All references gone: a new element is made and the old one was freed
  // (AddressSanitizer would report a use of the freed text through first_address).
  StringPoolReference again = pool.GetReference(L"hello");
  EXPECT_EQ(ToW(again.Get()), L"hello");
  (void)first_address;
}

TEST(StringPoolTest, NullReferences) {
  StringPool pool;
  StringPoolReference empty = pool.GetReference(L"");
  EXPECT_TRUE(empty.IsNull());
  EXPECT_TRUE(empty.Get().empty());
  StringPoolReference def;
  EXPECT_EQ(empty, def);

  StringPoolReference a = pool.GetReference(L"x");
  StringPoolReference moved(std::move(a));
  EXPECT_TRUE(a.IsNull());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(ToW(moved.Get()), L"x");

  StringPoolReference b = pool.GetReference(L"y");
  b = moved;  // releases y, shares x
  EXPECT_EQ(b, moved);
  b = b;  // NOLINT: self-assignment changes nothing
  EXPECT_EQ(ToW(b.Get()), L"x");
  b = std::move(def);  // move assignment exchanges
  EXPECT_TRUE(b.IsNull());
  EXPECT_FALSE(def.IsNull());  // NOLINT(bugprone-use-after-move)
}

TEST(StringPoolTest, OrderByText) {
  StringPool pool;
  StringPoolReference none;
  StringPoolReference ab = pool.GetReference(L"ab");
  StringPoolReference abc = pool.GetReference(L"abc");
  StringPoolReference b = pool.GetReference(L"b");
  StringPoolReference neg = pool.GetReference(std::wstring(1, static_cast<wchar_t>(-5)));
  EXPECT_TRUE(none < ab);
  EXPECT_TRUE(ab < abc);
  EXPECT_TRUE(abc < b);
  EXPECT_FALSE(b < ab);
  EXPECT_TRUE(neg < ab);  // characters compare as signed values
  EXPECT_FALSE(none < none);
}

TEST(StringPoolTest, FastStrategyStoresShortTextsInArena) {
  StringPool pool;
  EXPECT_FALSE(pool.GetUseFastAllocationStrategyEnabled());
  StringPoolReference owned_before = pool.GetReference(L"before");
  pool.SetUseFastAllocationStrategyEnabled(true);
  EXPECT_TRUE(pool.GetUseFastAllocationStrategyEnabled());

  const std::wstring short_text(16383, L's');
  const std::wstring long_text(16384, L'l');
  StringPoolReference s = pool.GetReference(short_text);
  StringPoolReference l = pool.GetReference(long_text);
  StringPoolReference found = pool.GetReference(L"before");  // found whatever its kind
  EXPECT_EQ(found, owned_before);
  EXPECT_EQ(ToW(s.Get()), short_text);
  EXPECT_EQ(ToW(l.Get()), long_text);
  // The arena text survives its references; the owned one does not.
  const wchar_t* arena_address = s.Get().data();
  s.Reset();
  StringPoolReference s2 = pool.GetReference(short_text);
  EXPECT_EQ(s2.Get().data(), arena_address);
  EXPECT_EQ(s2.Get().data()[short_text.size()], L'\0');
}

TEST(StringPoolTest, ConcurrentInterning) {
  StringPool pool;
  pool.SetUseFastAllocationStrategyEnabled(false);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool] {
      for (int i = 0; i < 2000; ++i) {
        StringPoolReference a = pool.GetReference(L"text" + std::to_wstring(i % 17));
        StringPoolReference b = a;
        EXPECT_EQ(ToW(b.Get()), L"text" + std::to_wstring(i % 17));
      }
    });
  }
  for (auto& t : threads) t.join();
}

TEST(StringPoolTest, MovedPool) {
  StringPool a;
  StringPool b(std::move(a));
  StringPoolReference r = b.GetReference(L"kept");
  EXPECT_EQ(ToW(r.Get()), L"kept");
  r.Reset();
  StringPool c;
  c = std::move(b);
  EXPECT_EQ(ToW(c.GetReference(L"z").Get()), L"z");
}

using detail::StringArena;

TEST(StringArenaTest, FirstBlockRoomIsStillUsedAfterAFurtherBlock) {
  StringArena::Limits limits;
  limits.block_size = 16;
  StringArena arena(limits);
  const uint64_t a = arena.Store(L"0123456789");  // 11 slots of the own block
  const uint64_t b = arena.Store(L"abcdefgh");    // no room left: further block 0
  const uint64_t c = arena.Store(L"xy");          // back in the own block
  EXPECT_EQ(a & 0xFFFF, StringArena::kOwnBlock);
  EXPECT_EQ(b & 0xFFFF, 0u);
  EXPECT_EQ(c & 0xFFFF, StringArena::kOwnBlock);
  EXPECT_EQ(arena.BlockCount(), 1u);
  EXPECT_EQ(ToW(arena.Resolve(a)), L"0123456789");
  EXPECT_EQ(ToW(arena.Resolve(b)), L"abcdefgh");
  EXPECT_EQ(ToW(arena.Resolve(c)), L"xy");
  EXPECT_EQ(ToW(arena.Resolve(StringArena::kEmptyBlock)), L"");
}

// When no further handle can name a text alone, the arena refuses instead of
// giving out a wrapped handle that would name an earlier text.
TEST(StringArenaTest, RefusesWhenOverflowIndexWouldWrap) {
  StringArena::Limits limits;
  limits.block_size = 8;
  limits.max_blocks = 2;
  limits.max_overflow = 3;
  StringArena arena(limits);
  std::vector<std::pair<uint64_t, std::wstring>> stored;
  for (int i = 0; i < 3; ++i) {  // own block + 2 further blocks, one text each
    std::wstring t = L"t" + std::to_wstring(i) + L"xx";
    stored.emplace_back(arena.Store(t), t);
  }
  for (int i = 0; i < 3; ++i) {  // the rest goes to the overflow list
    std::wstring t = L"o" + std::to_wstring(i) + L"yy";
    stored.emplace_back(arena.Store(t), t);
    EXPECT_EQ(stored.back().first & 0xFFFF, StringArena::kOverflowBlock);
  }
  EXPECT_THROW(arena.Store(L"one more"), Exception);
  EXPECT_EQ(arena.OverflowCount(), 3u);
  for (const auto& [handle, text] : stored) EXPECT_EQ(ToW(arena.Resolve(handle)), text) << "handle " << handle;
}

TEST(StringArenaTest, DefaultLimitsFitTheHandle) {
  StringArena arena;
  std::wstring huge(40000, L'h');
  const uint64_t h = arena.Store(huge);
  EXPECT_EQ(h & 0xFFFF, StringArena::kOverflowBlock);
  EXPECT_EQ(h >> 32, huge.size());
  EXPECT_EQ(ToW(arena.Resolve(h)), huge);
  StringArena::Limits bad;
  bad.max_overflow = 65537;
  EXPECT_THROW(StringArena{bad}, Exception);
}

}  // namespace
}  // namespace sp
}  // namespace vuri
