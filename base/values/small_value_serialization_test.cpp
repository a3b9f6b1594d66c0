#include "base/values/small_value_serialization.h"

#include <gtest/gtest.h>

#include <string>

#include "base/codecs/exception.h"
#include "base/values/binary_form_testing.h"

namespace vuri {
namespace bs {
namespace {

using binary_testing::Hex;
using binary_testing::Written;

TriFlags FlagsOf(uint64_t word) {
  TriFlags flags;
  flags.SetWord(word);
  return flags;
}

TEST(SmallValueSerializationTest, Layouts) {
  TriFlags false_then_true;
  false_then_true.Set(0, false);
  false_then_true.Set(1, true);
  const struct {
    const char* name;
    std::string bytes;
    const char* hex;
  } cases[] = {
      {"flags word 9", Written(FlagsOf(9), false), "09 00 00 00 00 00 00 00"},
      {"flag 0 false, flag 1 true", Written(false_then_true, true), "09 00 00 00 00 00 00 00"},
      {"no flags", Written(TriFlags(), false), "00 00 00 00 00 00 00 00"},
      {"every bit", Written(FlagsOf(~uint64_t{0}), false), "FF FF FF FF FF FF FF FF"},
      {"sort entry id raw", Written(dbi::ColumnSortParameters{L"id", 1, 0}, false),
       "08 00 00 00 69 00 00 00 64 00 00 00 01 00 00 00 00 00 00 00"},
      {"sort entry narrow", Written(dbi::ColumnSortParameters{L"id", 0, 1}, true),
       "02 00 00 00 69 64 00 00 00 00 01 00 00 00"},
      {"sort entry empty name", Written(dbi::ColumnSortParameters{L"", -1, 2}, false),
       "00 00 00 00 FF FF FF FF 02 00 00 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(c.bytes), c.hex) << c.name;
}

TEST(SmallValueSerializationTest, ReadsBackWhatWasWritten) {
  for (const uint64_t word : {uint64_t{0}, uint64_t{9}, uint64_t{0x8000000000000001ull}}) {
    MemoryStream in(Written(FlagsOf(word), false));
    TriFlags back = FlagsOf(5);
    BinarySerialization<TriFlags>::ImplDeserialize(in, back, false);
    EXPECT_EQ(back.Word(), word);
  }
  for (const bool narrow : {false, true}) {
    const dbi::ColumnSortParameters entry{L"Дата", 1, 1};
    MemoryStream in(Written(entry, narrow));
    dbi::ColumnSortParameters back{L"old", 0, 0};
    BinarySerialization<dbi::ColumnSortParameters>::ImplDeserialize(in, back, narrow);
    EXPECT_TRUE(back == entry) << narrow;
  }
}

TEST(SmallValueSerializationTest, ShortStreamsFail) {
  MemoryStream short_flags(std::string("\x09\0\0\0", 4));
  TriFlags flags = FlagsOf(5);
  EXPECT_THROW(BinarySerialization<TriFlags>::ImplDeserialize(short_flags, flags, false), Exception);
  // The name is read before the flags run short; it keeps its new value.
  MemoryStream short_entry(std::string("\x04\0\0\0n\0\0\0\x01\0\0\0", 12));
  dbi::ColumnSortParameters entry{L"old", 0, 0};
  EXPECT_THROW(BinarySerialization<dbi::ColumnSortParameters>::ImplDeserialize(short_entry, entry, false), Exception);
  EXPECT_EQ(entry.n, L"n");
}

}  // namespace
}  // namespace bs
}  // namespace vuri
