#include "base/fields/fld_fmt_data.h"

#include <gtest/gtest.h>

namespace vuri {
namespace {

TEST(FldFmtData, Equality) {
  const FldFmtData bare(ftInt64);
  EXPECT_TRUE(bare.Name().empty());
  EXPECT_EQ(0u, bare.Flags());
  EXPECT_EQ(bare, FldFmtData(ftInt64));
  EXPECT_NE(bare, FldFmtData(ftInt32));

  const struct {
    FldFmtData a;
    FldFmtData b;
    bool equal;
  } cases[] = {
      {{L"Name", ftString, 1}, {L"name", ftString, 1}, false},
      {{L"Nam", ftString, 1}, {L"Name", ftString, 1}, false},
      {{L"Name", ftString, 1}, {L"Name", ftString, 1 | (uint64_t{1} << 40)}, true},
      {{L"Name", ftString, 1}, {L"Name", ftString, 3}, false},
      {{StringView(L""), ftString, 0}, {L"", ftString, 0}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.equal, c.a == c.b) << std::string(c.b.Name().begin(), c.b.Name().end());
}

TEST(FldFmtData, CopiesKeepTheWholeWord) {
  const FldFmtData source(L"f", ftDate, FldFmtData::FlagsFromInt(-1) | (uint64_t{1} << 63));
  const FldFmtData copy(source);
  EXPECT_EQ(source.Flags(), copy.Flags());
  EXPECT_EQ(source, copy);
  FldFmtData assigned(ftBool);
  assigned = source;
  EXPECT_EQ(source, assigned);
  EXPECT_EQ(source.Flags(), assigned.Flags());
  EXPECT_EQ(0xFFFFFFFFu, FldFmtData::FlagsFromInt(-1));
}

}  // namespace
}  // namespace vuri
