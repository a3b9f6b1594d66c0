#include "base/fields/tri_flags.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace vuri {
namespace {

std::wstring Flags(const std::wstring& head) { return head + std::wstring(32 - head.size(), L'?'); }

std::wstring TriFlagsMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"no error";
}

TEST(TriFlags, NewAndElementOperations) {
  TriFlags f;
  EXPECT_EQ(Flags(L""), f.ToString());
  EXPECT_EQ(32u, f.TrailingNullsCount());
  EXPECT_EQ(0u, f.FirstTrailingNullIndex());
  f.Set(0, true);
  f.Set(31, false);
  EXPECT_EQ(L"+" + std::wstring(30, L'?') + L"-", f.ToString());
  EXPECT_EQ(32u, f.FirstTrailingNullIndex());
  EXPECT_TRUE(bool(f[0]));
  EXPECT_FALSE(bool(f[31]));
  f.Set(31, nullptr);
  EXPECT_EQ(31u, f.TrailingNullsCount());
  f.SetFlag(5, TriFlags::Invalid);
  EXPECT_TRUE(boost::logic::indeterminate(f[5]));
  EXPECT_EQ(L"Недопустимое значение флага!", TriFlagsMessage([&] { f.ToString(); }));
}

// Indexes past 31 are refused instead of shifting past the 64-bit word.
TEST(TriFlags, IndexAbove31IsRefused) {
  TriFlags f;
  f.Set(31, true);
  const uint64_t before = f.Word();
  for (unsigned long index : {32ul, 33ul, 63ul, 64ul, 1000ul, ~0ul}) {
    EXPECT_THROW(f.Set(index, true), Exception) << index;
    EXPECT_THROW(f.SetFlag(index, TriFlags::False), Exception) << index;
    EXPECT_THROW(f[index], Exception) << index;
    EXPECT_EQ(before, f.Word()) << index;
  }
  OptArray<bool> long_array;
  for (int i = 0; i < 33; ++i) long_array.push_back(boost::none);
  TriFlags from_array(long_array);  // absent elements past 31 carry nothing
  EXPECT_EQ(0u, from_array.Word());
  long_array[32] = true;
  EXPECT_THROW(TriFlags{long_array}, Exception);
  BiMap<int, std::wstring> map;
  map.Insert({40, L"x"});
  EXPECT_THROW(f.ToString(map), Exception);
  EXPECT_THROW(f.FromString(std::wstring(L"[true]"), map), Exception);
}

TEST(TriFlags, ThirtyTwoCharacterParse) {
  const struct {
    std::wstring text;
    const wchar_t* result;  // the flags, or the message
  } cases[] = {
      {Flags(L"+-"), nullptr},
      {Flags(L"+-") + L"extra", nullptr},
      {std::wstring(31, L'?'), L"Строка недостаточной длины для преобразования в массив флагов!"},
      {Flags(L"+x"), L"Недопустимый формат символа для преобразования во флаг!"},
  };
  for (const auto& c : cases) {
    TriFlags f;
    f.Set(3, true);
    const std::wstring message = TriFlagsMessage([&] { f.FromString(c.text); });
    if (c.result == nullptr) {
      EXPECT_EQ(L"no error", message);
      EXPECT_EQ(Flags(L"+-"), f.ToString());
    } else {
      EXPECT_EQ(c.result, message);
      EXPECT_TRUE(bool(f[3]));  // unchanged on error
      EXPECT_THROW(f.FromString(c.text), DeStringifyError);
    }
  }
  EXPECT_THROW(DeStringify<TriFlags>::FromString(StringView(L"+")), Exception);
}

TEST(TriFlags, BracketedListForAMap) {
  BiMap<int, std::wstring> map;
  map.Insert({3, L"c"});
  map.Insert({1, L"a"});
  std::vector<int> keys;
  for (const auto& e : map) keys.push_back(e.first);
  TriFlags f;
  f.Set(3, true);
  f.Set(1, false);
  std::wstring expected = L"[";
  for (size_t i = 0; i < keys.size(); ++i) expected += std::wstring(i ? L"," : L"") + (keys[i] == 3 ? L"true" : L"false");
  expected += L"]";
  EXPECT_EQ(expected, f.ToString(map));

  TriFlags g;
  std::wstring letters = expected;
  for (auto [from, to] : {std::pair<const wchar_t*, const wchar_t*>{L"true", L"t"}, {L"false", L"0"}}) {
    letters.replace(letters.find(from), wcslen(from), to);
  }
  g.FromString(letters, map);
  EXPECT_EQ(f, g);

  TriFlags one;
  one.FromString(std::wstring(L"[true]"), map);
  EXPECT_TRUE(bool(one[keys[0]]));
  EXPECT_TRUE(boost::logic::indeterminate(one[keys[1]]));

  EXPECT_EQ(L"В строке [[t,f,n]] обнаружен выход строкового представления флагов за пределы заданного формата",
            TriFlagsMessage([&] { one.FromString(std::wstring(L"[t,f,n]"), map); }));
  EXPECT_EQ(L"Строка [true,false] не может быть преобразована к набору флагов.",
            TriFlagsMessage([&] { one.FromString(std::wstring(L"true,false"), map); }));
  EXPECT_THROW(one.FromString(std::wstring(L"[ true]"), map), DeStringifyError);
  EXPECT_EQ(L"[]", TriFlags().ToString(BiMap<int, std::wstring>()));
}

TEST(TriFlags, TriboolText) {
  const struct {
    const wchar_t* text;
    int expected;  // 0 false, 1 true, 2 indeterminate, -1 error
  } cases[] = {{L"Yes", -1}, {L"", -1}, {L"Tomato", 1}, {L"t", 1}, {L"1", 1},
               {L"nope", 2}, {L"N", 2},     {L"F", 0},  {L"0x", 0}};
  for (const auto& c : cases) {
    int got;
    try {
      const boost::logic::tribool v = DeStringify<boost::logic::tribool>::FromString(StringView(c.text));
      got = v ? 1 : !v ? 0 : 2;
    } catch (const DeStringifyError&) {
      got = -1;
    }
    EXPECT_EQ(c.expected, got) << std::string(c.text, c.text + wcslen(c.text));
  }
}

TEST(TriFlags, Streams) {
  TriFlags f;
  f.Set(2, true);
  std::ostringstream out;
  out << f;
  EXPECT_EQ("??+" + std::string(29, '?'), out.str());
  std::istringstream in("  " + out.str() + " tail");
  TriFlags g;
  in >> g;
  EXPECT_EQ(f, g);
  std::wistringstream win(f.ToString());
  TriFlags h;
  win >> h;
  EXPECT_EQ(f, h);
}

}  // namespace
}  // namespace vuri
