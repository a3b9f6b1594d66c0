#include "base/strings/bimap.h"

#include <gtest/gtest.h>

#include <string>

namespace vuri {
namespace {

using Names = BiMap<int, std::wstring>;

TEST(BiMapTest, InsertKeepsKeyOrder) {
  Names m;
  m.Insert(2, L"two");
  m.Insert(1, L"one");
  m.Insert({3, L"three"});
  ASSERT_EQ(m.Size(), 3u);
  auto it = m.begin();
  EXPECT_EQ(it->first, 1);
  EXPECT_EQ((++it)->first, 2);
  EXPECT_EQ((++it)->first, 3);
  EXPECT_EQ(m.rbegin()->second, L"three");
}

TEST(BiMapTest, DuplicateKeyOrValueIsIgnored) {
  Names m{{1, L"one"}};
  m.Insert(1, L"uno");
  m.Insert(5, L"one");
  EXPECT_EQ(m, (Names{{1, L"one"}}));
  m.Insert(7, L"");
  m.Insert(8, L"");
  EXPECT_EQ(m.Size(), 2u);
  EXPECT_TRUE(m.KeyExists(7));
  EXPECT_FALSE(m.KeyExists(8));

  bool exists = false;
  m.FindPlace({9, L"one"}, exists);
  EXPECT_TRUE(exists);
  auto pos = m.FindPlace({0, L"zero"}, exists);
  EXPECT_FALSE(exists);
  EXPECT_EQ(pos, m.begin());
  pos = m.FindPlace({100, L"hundred"}, exists);
  EXPECT_FALSE(exists);
  EXPECT_EQ(pos, m.end());
}

TEST(BiMapTest, LookupsBothWays) {
  const Names m{{1, L"one"}, {2, L"two"}};
  EXPECT_EQ(m.GetByKey(2), L"two");
  EXPECT_EQ(m.GetByValue(L"one"), 1);
  EXPECT_TRUE(m.ValueExists(L"two"));
  EXPECT_FALSE(m.ValueExists(L"three"));
  EXPECT_EQ(m.FindByKey(3), m.end());
  EXPECT_EQ(m.FindByValue(L"two")->first, 2);
  for (auto call : {+[](const Names& n) { n.GetByKey(3); }, +[](const Names& n) { n.GetByValue(L"x"); }}) {
    try {
      call(m);
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "value not present for this key");
    }
  }
}

TEST(BiMapTest, EraseKeepsOrder) {
  Names m{{3, L"c"}, {1, L"a"}, {2, L"b"}};
  m.EraseByKey(9);
  m.EraseByValue(L"zz");
  EXPECT_EQ(m.Size(), 3u);
  m.EraseByKey(2);
  EXPECT_EQ(m, (Names{{1, L"a"}, {3, L"c"}}));
  m.EraseByValue(L"a");
  EXPECT_EQ(m, (Names{{3, L"c"}}));
  m.Clear();
  EXPECT_TRUE(m.Empty());
}

TEST(BiMapTest, ComparisonIgnoresInsertionOrder) {
  Names a{{1, L"one"}, {2, L"two"}};
  Names b{{2, L"two"}, {1, L"one"}};
  EXPECT_EQ(a, b);
  Names c{{1, L"one"}, {2, L"twp"}};
  EXPECT_TRUE(a < c);
  EXPECT_FALSE(c < a);
  EXPECT_TRUE(a != c);
}

}  // namespace
}  // namespace vuri
