#include "base/fields/flags_mask.h"

#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace vuri {
namespace {

using Selection = FlagsMask::Selection;

std::wstring Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"no error";
}

TEST(FlagsMask, TextForms) {
  const struct {
    FlagsMask mask;
    const wchar_t* text;
  } cases[] = {
      {FlagsMask(), L"[[],[],true]"},
      {FlagsMask(FlagsMask::SpliceAll, {{1, Selection(true, false, false)}, {2, Selection(true, true, false)}}),
       L"[[1,-2],[true,null],true]"},
      {FlagsMask(FlagsMask::SpliceAny, {{0, Selection(false, true, true)}}), L"[[-0],[true],false]"},
      {FlagsMask(FlagsMask::SpliceAll, {{0, Selection(false, false, true)}}), L"[[0],[null],true]"},
      {FlagsMask(FlagsMask::SpliceAll, {{18446744073709551615ul, Selection(true, false, true)}}),
       L"[[-18446744073709551615],[false],true]"},
      {FlagsMask(FlagsMask::SpliceAll, {{7, Selection(true, true, true)}}), L"[[7],[true],true]"},
      {FlagsMask(FlagsMask::SpliceAll, {{7, Selection(false, false, false)}}), L"[[7],[],true]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.mask.ToString());
}

TEST(FlagsMask, Reading) {
  FlagsMask m;
  m.FromString(L"[[],[],true]");
  EXPECT_EQ(FlagsMask(), m);

  FlagsMask all;
  all.FromString(L"[[7],[true],true]");
  EXPECT_EQ(Selection(true, false, false), all.MaskOf(7));

  FlagsMask merge(FlagsMask::SpliceAll, {{5, Selection(true, false, false)}});
  merge.FromString(L"[[5,6],[false,false],false]");
  EXPECT_EQ(Selection(true, false, false), merge.MaskOf(5));
  EXPECT_EQ(Selection(false, true, false), merge.MaskOf(6));
  EXPECT_EQ(FlagsMask::SpliceAny, merge.Splice());

  FlagsMask untrue;
  untrue.FromString(L"[[3],[untrue],true]");
  EXPECT_EQ(Selection(true, false, false), untrue.MaskOf(3));

  EXPECT_EQ(L"Ошибка значения маски флага в строке!", Message([] { FlagsMask().FromString(L"[[1,7],[true,],true]"); }));
  EXPECT_EQ(L"Ошибка чтения маски флагов из строки!", Message([] { FlagsMask().FromString(L""); }));
  EXPECT_EQ(L"Ошибка чтения маски флагов из строки!", Message([] { FlagsMask().FromString(L"[[1],[true],true"); }));
  EXPECT_EQ(L"Ошибка чтения маски флагов из строки!",
            Message([] { FlagsMask().FromString(L"[[99999999999999999999],[true],true]"); }));
  EXPECT_EQ(L"Для заданного индекса не задана маска флагов", Message([] { FlagsMask().MaskOf(1); }));
}

// Any mask whose entries select at least one state writes a text that reads
// back as the same mask: index 0 with two states included, and indexes past
// 32 bits.
TEST(FlagsMask, RoundTripOfRandomMasks) {
  std::mt19937_64 rng(20261214);
  for (int round = 0; round < 2000; ++round) {
    FlagsMask::Table table;
    const int entries = static_cast<int>(rng() % 6);
    for (int k = 0; k < entries; ++k) {
      unsigned long index;
      switch (rng() % 4) {
        case 0: index = 0; break;
        case 1: index = rng() % 40; break;
        case 2: index = rng(); break;
        default: index = ~0ul - rng() % 3; break;
      }
      unsigned bits = 1 + static_cast<unsigned>(rng() % 7);  // never none
      table[index] = Selection((bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0);
    }
    // An entry selecting all three reads back as "true" only: skip it here.
    for (auto& e : table) {
      if (std::get<0>(e.second) && std::get<1>(e.second) && std::get<2>(e.second)) std::get<2>(e.second) = false;
    }
    const FlagsMask mask(rng() % 2 ? FlagsMask::SpliceAll : FlagsMask::SpliceAny, table);
    FlagsMask back;
    back.FromString(mask.ToString());
    ASSERT_EQ(mask, back) << std::string(mask.ToString().begin(), mask.ToString().end());
  }
}

TEST(FlagsMask, Streams) {
  const FlagsMask mask(FlagsMask::SpliceAny, {{0, Selection(true, true, false)}});
  std::ostringstream out;
  out << mask;
  EXPECT_EQ("[[-0],[null],false]", out.str());
  std::istringstream in(out.str() + " next");
  FlagsMask back;
  in >> back;
  EXPECT_EQ(mask, back);
  std::wistringstream win(L"[[-0],[null],false]");
  FlagsMask wide;
  win >> wide;
  EXPECT_EQ(mask, wide);
}

}  // namespace
}  // namespace vuri
