#include "base/strings/stack_string.h"

#include <gtest/gtest.h>

#include <string>

#include "base/codecs/exception.h"

namespace vuri {
namespace {

template <class F>
std::wstring ThrownMessage(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"<nothing thrown>";
}

const wchar_t kOutOfRange[] = L"StackString: out of range";

TEST(StackStringTest, InlineBufferLiesInsideTheObject) {
  StackString<32> s;
  const char* begin = reinterpret_cast<const char*>(&s);
  const char* buffer = reinterpret_cast<const char*>(s.StackBufferPtr());
  EXPECT_GE(buffer, begin);
  EXPECT_LE(buffer + 33 * sizeof(wchar_t), begin + sizeof(s));
  EXPECT_EQ(s.data(), s.StackBufferPtr());
  EXPECT_EQ(s.capacity(), 32u);
  EXPECT_EQ(s.c_str()[0], L'\0');
  EXPECT_EQ(s.max_size(), StackString<32>::npos - 1);
}

TEST(StackStringTest, ConstructionChoosesStorage) {
  BinaryStackString<4> small("abc");
  EXPECT_FALSE(small.IsOnHeap());
  EXPECT_EQ(small, "abc");
  BinaryStackString<4> big("abcdef");
  EXPECT_TRUE(big.IsOnHeap());
  EXPECT_EQ(big.capacity(), 6u);
  EXPECT_EQ(big, std::string("abcdef"));
  EXPECT_EQ(BinaryStackString<8>(3, 'x'), "xxx");
  EXPECT_EQ(BinaryStackString<8>("abcdef", 2), "ab");
  EXPECT_EQ(BinaryStackString<8>(static_cast<const char*>(nullptr)), "");
}

TEST(StackStringTest, GrowthIsExactAndShrinkReturnsInline) {
  StackString<4> s(L"abcd");
  s.push_back(L'e');
  EXPECT_TRUE(s.IsOnHeap());
  EXPECT_EQ(s.capacity(), 5u);
  s.push_back(L'f');
  EXPECT_EQ(s.capacity(), 6u);
  EXPECT_EQ(s, L"abcdef");
  EXPECT_EQ(s.data()[s.size()], L'\0');
  s.clear();
  EXPECT_EQ(s.capacity(), 6u);
  s.ImplShrinkToFit(4);
  EXPECT_FALSE(s.IsOnHeap());
  EXPECT_EQ(s.capacity(), 4u);
  EXPECT_EQ(s.data(), s.StackBufferPtr());

  StackString<2> t(L"abcdef");
  t.erase(3);
  t.shrink_to_fit();
  EXPECT_EQ(t.capacity(), 3u);
  EXPECT_EQ(t, L"abc");
  t.clear();
  t.shrink_to_fit();
  EXPECT_FALSE(t.IsOnHeap());
  EXPECT_EQ(t.capacity(), 1u);
  t.reserve(10);
  EXPECT_EQ(t.capacity(), 10u);
  t.reserve(5);
  EXPECT_EQ(t.capacity(), 10u);
  t.assign(L"xy");
  t.Reallocate(5);
  EXPECT_EQ(t.capacity(), 5u);
  EXPECT_EQ(t, L"xy");
}

TEST(StackStringTest, CheckedPositionsThrowAndChangeNothing) {
  BinaryStackString<8> s("abc");
  struct Case {
    const char* name;
    std::function<void()> op;
  } cases[] = {
      {"at(size)", [&] { s.at(3); }},
      {"insert past size", [&] { s.insert(4, 1, 'x'); }},
      {"insert C string past size", [&] { s.insert(4, "x"); }},
      {"InsertUninitialized past size", [&] { s.InsertUninitialized(4, 1); }},
      {"erase past size", [&] { s.erase(4, 1); }},
      {"replace at size", [&] { s.replace(3, 1, "x"); }},
      {"replace count at size", [&] { s.replace(3, 0, 2, 'x'); }},
      {"ReplaceUninitialized at size", [&] { s.ReplaceUninitialized(3, 0, 1); }},
      {"copy past size", [&] {
         char buf[4];
         s.copy(buf, 1, 4);
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ThrownMessage(c.op), kOutOfRange) << c.name;
    EXPECT_EQ(s, "abc") << c.name;
  }
}

TEST(StackStringTest, Editing) {
  BinaryStackString<4> s("abc");
  s.insert(3, "de");  // at the size: appends, and outgrows the buffer
  EXPECT_EQ(s, "abcde");
  EXPECT_EQ(s.capacity(), 5u);
  s.insert(1, 2, 'x');
  EXPECT_EQ(s, "axxbcde");
  s.insert(s.begin(), '0');
  s.insert(s.end(), 2, '9');
  EXPECT_EQ(s, "0axxbcde99");
  s.erase(1, 3);
  EXPECT_EQ(s, "0bcde99");
  s.erase(5, 100);
  EXPECT_EQ(s, "0bcde");
  s.erase(s.begin());
  s.erase(s.begin() + 1, s.begin() + 3);
  EXPECT_EQ(s, "be");
  s.replace(0, 1, "XYZ");
  EXPECT_EQ(s, "XYZe");
  s.replace(1, 100, 2, '-');
  EXPECT_EQ(s, "X--");
  s.replace(s.begin(), s.begin() + 1, "ab", 2);
  EXPECT_EQ(s, "ab--");
  s.append("cd").append(2, '!').append("xyz", 1);
  s += 'q';
  s += "rs";
  EXPECT_EQ(s, "ab--cd!!xqrs");
  s.pop_back();
  EXPECT_EQ(s.back(), 'r');
  EXPECT_EQ(s.front(), 'a');
  char buf[8] = {};
  EXPECT_EQ(s.copy(buf, 3, 2), 3u);
  EXPECT_EQ(std::string(buf), "--c");
  EXPECT_EQ(s.copy(buf, BinaryStackString<4>::npos, s.size() - 2), 2u);
  s.resize(2);
  s.resize(4, 'z');
  EXPECT_EQ(s, "abzz");
  // Inserting a part of the string into itself.
  s.insert(0, s.data() + 2, 2);
  EXPECT_EQ(s, "zzabzz");
  std::string reversed(s.rbegin(), s.rend());
  EXPECT_EQ(reversed, "zzbazz");
}

TEST(StackStringTest, MovesAndSwap) {
  StackString<4> heap_source(L"abcdefgh");
  const wchar_t* block = heap_source.data();
  StackString<4> target(std::move(heap_source));
  EXPECT_EQ(target.data(), block);  // the block is handed over
  EXPECT_EQ(target, L"abcdefgh");
  EXPECT_TRUE(heap_source.empty());
  EXPECT_EQ(heap_source.capacity(), 0u);
  heap_source.assign(L"x");  // a moved-from string accepts new text
  EXPECT_EQ(heap_source, L"x");
  EXPECT_TRUE(heap_source.IsOnHeap());

  StackString<8> inline_source(L"ab");
  StackString<8> other;
  other = std::move(inline_source);
  EXPECT_EQ(other, L"ab");
  EXPECT_FALSE(other.IsOnHeap());
  EXPECT_TRUE(inline_source.empty());

  StackString<4> a(L"short");
  StackString<4> b(L"xy");
  a.swap(b);
  EXPECT_EQ(a, L"xy");
  EXPECT_EQ(b, L"short");
}

TEST(StackStringTest, UninitializedResizeWritesTerminator) {
  BinaryStackString<8> s("ab");
  s.uninitialized_resize(4);
  s[2] = 'c';
  s[3] = 'd';
  EXPECT_EQ(s, "abcd");
  EXPECT_EQ(s.c_str()[4], '\0');
  char* gap = s.InsertUninitialized(1, 2);
  gap[0] = '1';
  gap[1] = '2';
  EXPECT_EQ(s, "a12bcd");
  char* r = s.ReplaceUninitialized(0, 3, 1);
  r[0] = '#';
  EXPECT_EQ(s, "#bcd");
}

}  // namespace
}  // namespace vuri
