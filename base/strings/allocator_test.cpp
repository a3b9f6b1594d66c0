#include "base/strings/allocator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codecs/exception.h"

namespace vuri {
namespace {

// Counts the resizes that reach the target.
class CountingAllocator final : public Allocator<char> {
 public:
  explicit CountingAllocator(std::string& s) : inner_(s) {}
  char* ImplRealloc(uint64_t n) const override {
    ++calls;
    return inner_.ImplRealloc(n);
  }
  mutable int calls = 0;

 private:
  StlContainerAllocator<std::string> inner_;
};

TEST(AllocatorTest, ContainerWindowStartsBehindOldContent) {
  std::wstring s = L"ab";
  StlContainerAllocator<std::wstring> a(s);
  a.Write(L"cd", 2);
  EXPECT_EQ(s, L"abcd");
}

TEST(AllocatorTest, WritesWithoutTransactionOverwriteEachOther) {
  std::string s;
  StlContainerAllocator<std::string> a(s);
  a.Write("abc", 3);
  a.Write("d", 1);
  EXPECT_EQ(s, "d");

  std::string t;
  StlContainerAllocator<std::string> b(t);
  {
    detail::AllocatorTransaction<char> tr(b);
    tr.Append("abc", 3);
    tr.Append("d", 1);
    EXPECT_EQ(tr.Written(), 4u);
  }
  EXPECT_EQ(t, "abcd");
}

TEST(AllocatorTest, UnheldWritesResizeToTheLastWrite) {
  std::string s;
  StlContainerAllocator<std::string> a(s);
  a.Write("abcdef", 6);
  a.Write("xy", 2);
  EXPECT_EQ(s, "xy");
}

TEST(AllocatorTest, StaticAllocatorRefusesToOverflow) {
  char buffer[12];
  std::fill(std::begin(buffer), std::end(buffer), '.');
  StaticAllocator<char> a(buffer, 10);
  a.Write("0123456789", 10);
  EXPECT_EQ(std::string(buffer, 12), "0123456789..");
  try {
    a.Write("0123456789A", 11);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Превышение размера выделеного для статического алокатора");
  }
  EXPECT_EQ(std::string(buffer, 12), "0123456789..");
}

TEST(AllocatorTest, InlineStringTargetStaysInline) {
  StackString<32> s;
  StlContainerAllocator<StackString<32>> a(s);
  {
    detail::AllocatorTransaction<wchar_t> tr(a);
    tr.Append(std::wstring(20, L'x'));
    tr.Append(std::wstring(12, L'y'));
  }
  EXPECT_EQ(s.size(), 32u);
  EXPECT_FALSE(s.IsOnHeap());
  BinaryStackString<4> b("ab");
  AppendWith(b, [](const Allocator<char>& al) { al.Write("cdef", 4); });
  EXPECT_EQ(b, "abcdef");
}

TEST(AllocatorTest, ReleasingWhenEndEqualsCapacityDoesNotResize) {
  std::string s;
  CountingAllocator a(s);
  a.Hold();
  a.Write("abc", 3);
  EXPECT_EQ(a.calls, 1);
  a.Release();
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(s, "abc");
}

TEST(AllocatorTest, HeldAllocatorTrimsOnRelease) {
  std::string s;
  CountingAllocator a(s);
  a.Hold();
  a.Write("abcdef", 6);
  a.Write("xy", 2);  // fits: no resize while held
  EXPECT_EQ(a.calls, 1);
  a.Release();
  EXPECT_EQ(a.calls, 2);
  EXPECT_EQ(s, "xy");
}

TEST(AllocatorTest, TransactionFinishesEvenWhenAPieceThrows) {
  char buffer[4];
  StaticAllocator<char> a(buffer, 4);
  try {
    detail::AllocatorTransaction<char> tr(a);
    tr.Append("ab", 2);
    tr.Append("cde", 3);
    FAIL() << "no exception";
  } catch (const Exception&) {
  }
  EXPECT_EQ(a.HoldCount(), 0);
  EXPECT_EQ(a.End(), 2u);
  EXPECT_EQ(std::string(buffer, 2), "ab");
}

TEST(AllocatorTest, ByteVectorTarget) {
  std::vector<unsigned char> v{1, 2};
  AppendWith(v, [](const Allocator<char>& al) { al.Write("\x03\x04", 2); });
  EXPECT_EQ(v, (std::vector<unsigned char>{1, 2, 3, 4}));
}

TEST(AllocatorTest, NestedTransactionsAppendInOrder) {
  std::wstring s = L">";
  AppendWith(s, [](const Allocator<wchar_t>& al) {
    detail::AllocatorTransaction<wchar_t> outer(al);
    outer.Append(L"a", 1);
    outer.AppendPiece([](const Allocator<wchar_t>& inner_al) {
      detail::AllocatorTransaction<wchar_t> inner(inner_al);
      inner.Append(L"bc", 2);
      inner.AppendPiece([](const Allocator<wchar_t>&) {});  // writes nothing
      inner.Append(L"d", 1);
    });
    outer.Append(L"e", 1);
  });
  EXPECT_EQ(s, L">abcde");
}

}  // namespace
}  // namespace vuri
